/*
 * Checks parseIntegerToken against tables that pair a token with the value it must give or with
 * failure. Each test hands its table to expectConversions, which parses one row at a time and
 * compares both the ok flag and the value. The rows share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "textio/integer_reader.h"

namespace kelb {
namespace {

struct Conversion {
  std::string token;
  std::optional<std::int32_t> value;  // nothing: the conversion fails
};

// The EXPECT checks let the loop go on after a bad row, so one run reports every mismatch, each
// with its token.
void expectConversions(const std::vector<Conversion>& cases) {
  for (const auto& [token, value] : cases) {
    const ParsedInteger parsed = parseIntegerToken(token);
    // Asks whether a value is expected, not whether it is nonzero: {"0", 0} takes this branch.
    if (value) {
      EXPECT_TRUE(parsed.ok) << "token \"" << token << "\"";
      EXPECT_EQ(parsed.value, *value) << "token \"" << token << "\"";
    } else {
      EXPECT_FALSE(parsed.ok) << "token \"" << token << "\"";
      EXPECT_EQ(parsed.value, 0) << "a failed conversion gives 0, token \"" << token << "\"";
    }
  }
}

// Converts to an empty optional inside a row, so a table can hold numbers and failures side by
// side.
constexpr std::nullopt_t fails = std::nullopt;

// clang-format off
TEST(ParseIntegerToken, ConvertsEveryKindOfToken) {
  // With a prefix the digits fill a 32-bit pattern and the sign then negates it: $FFFFFFFF is -1,
  // so -$FFFFFFFF is 1, while -$80000000 stays INT32_MIN.
  expectConversions({
      {"0", 0}, {"-0", 0}, {"$0", 0}, {"$000", 0}, {"%0", 0}, {"&0", 0},
      {"+7", 7}, {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", fails}, {"4294967295", fails}, {"21474836470", fails},
      {"-2147483648", INT32_MIN}, {"-02147483648", INT32_MIN},
      {"-2147483649", fails},
      {"$FF", 255},
      {"$aBcD", 43981},
      {"$7fffffff", 2147483647},
      {"$80000000", INT32_MIN}, {"-$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"-$1", -1},
      {"$100000000", fails},
      {"+$10", 16},
      {"%101", 5},
      {"%" + std::string(32, '1'), -1},
      {"%1" + std::string(32, '0'), fails},
      {"-%1", -1},
      {"&777", 511},
      {"&37777777777", -1},
      {"&40000000000", fails},
      {"-&10", -8},
      {"$", fails}, {"%", fails}, {"&", fails}, {"+", fails}, {"-", fails},
      {"", fails}, {"+$", fails}, {"-%", fails},
      {"%2", fails}, {"&8", fails}, {"$G", fails},
      {"1a", fails}, {"0x10", fails}, {"3.5", fails}, {"1e3", fails}, {"1,000", fails},
      {"--1", fails}, {"+-1", fails}, {"-+1", fails}, {"$-1", fails}, {"1-", fails},
      {"12\x1A", fails},
      {std::string(40, '0') + "12", 12},
  });
}

// 18446744073709551617 and $10000000000000001 are both 2^64 + 1, which a wrapping 64-bit sum would
// turn into 1.
TEST(ParseIntegerToken, AcceptsEachBaseUpToItsLimitAndNoFurther) {
  expectConversions({
      // Decimal: the signed 32-bit range, a "-" allowing one more.
      {"+2147483647", 2147483647}, {"+2147483648", fails},
      {"-2147483647", -2147483647},
      // Prefixed: all 32 bits, whatever the sign.
      {"$0FFFFFFFF", -1}, {"-$100000000", fails}, {"+$FFFFFFFF", -1},
      {"&3" + std::string(10, '7'), -1}, {"-&40000000000", fails},
      {"%0" + std::string(32, '1'), -1}, {"-%" + std::string(32, '1'), 1},
      {"%1" + std::string(31, '0'), INT32_MIN},
      // Far past the limit: no 64-bit wrap-around may bring a value back.
      {"18446744073709551617", fails},
      {"$10000000000000001", fails},
      {"-18446744073709551616", fails},
  });
}

// The tokens with a NUL pass their length, since a plain literal would end at the NUL and test "1"
// or "" instead.
TEST(ParseIntegerToken, TakesOnlyDigitsOfItsBase) {
  expectConversions({
      {"&9", fails}, {"%1A", fails}, {"$g", fails}, {"$fg", fails}, {"9a", fails},
      {"$Ff", 255}, {"&07", 7}, {"%0010", 2},
      {" 1", fails}, {"1 ", fails}, {"#1", fails},
      {std::string("1\0", 2), fails}, {std::string("\0", 1), fails}, {"\x7F", fails}, {"1\xB9", fails},
      // The longest token the reader collects: 254 zeros and a digit.
      {std::string(254, '0') + "7", 7}, {"-$" + std::string(252, '0') + "1", -1},
  });
}
// clang-format on

}  // namespace
}  // namespace kelb
