#pragma once

namespace runner::win32 {

// COM for the calling thread in the single-threaded apartment, for the
// object's lifetime.
class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  bool initialized() const { return _initialized; }

 private:
  bool _initialized = false;
};

}  // namespace runner::win32
