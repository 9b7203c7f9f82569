#pragma once

// Module codes and path prefixes of the back end's application areas. The
// till's login and both company switches log in as "cxcp25"; order taking as
// "cxcp30". Older documents call them "jryo70" and "rjfl12" (paths /Jryo70/...
// and /Rjfl12/...): those names mean the same two modules, kept only here.
namespace backend::modules {

inline constexpr const char* kTill = "cxcp25";    // also known as "jryo70"
inline constexpr const char* kOrders = "cxcp30";  // also known as "rjfl12"

inline constexpr const char* kTillPath = "/Cxcp25";
inline constexpr const char* kOrdersPath = "/Cxcp30";
inline constexpr const char* kCustomersPath = "/Cxcp11";

}  // namespace backend::modules
