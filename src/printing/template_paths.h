#pragma once

#include "db/company_parameters.h"

namespace printing {

// Where the ticket templates live among the application's assets.
struct TemplatePaths {
  static constexpr const char* kFolder = "assets/print_templates/";
  static constexpr const char* kInvoice = db::CompanyParameters::kDefaultTemplate;
  static constexpr const char* kProforma = "assets/print_templates/proforma.txt";
  static constexpr const char* kCierre = "assets/print_templates/ccj.txt";
};

}  // namespace printing
