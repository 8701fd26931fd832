// File names: their MIME types, the kinds that may be shared, and safe headers.
#pragma once

#include <optional>
#include <string>

namespace devserver {

std::string extension_of(const std::string& name);  // lower-case, without the dot
std::string content_type_for(const std::string& name);
// Why a file may not be shared, or nothing.
std::optional<std::string> share_refusal(const std::string& name, unsigned long long size);
// A content-disposition value that no file name can break out of.
std::string content_disposition(const std::string& disposition, const std::string& name);

}  // namespace devserver
