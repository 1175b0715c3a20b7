#pragma once

#include <string>

namespace vorlane::dev {

// Hex text of n random bytes from the system's cryptographic generator.
std::string randomHex(std::size_t bytes);
// n random decimal digits.
std::string randomDigits(std::size_t count);
// Lower-case hex SHA-256; tokens and poll secrets are stored only in this form.
std::string sha256Hex(const std::string& text);
// Comparison whose time does not depend on where the texts differ.
bool equalSecrets(const std::string& a, const std::string& b);

}  // namespace vorlane::dev
