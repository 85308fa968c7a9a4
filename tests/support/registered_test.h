// A test whose body is a function, for a suite that several test programs
// register, each with its own arguments, under the same names.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace kelb::test {

class FunctionTest : public ::testing::Test {
 public:
  explicit FunctionTest(std::function<void()> body) : body_(std::move(body)) {}
  void TestBody() override { body_(); }

 private:
  std::function<void()> body_;
};

// Registers suite.name; `valueParam`, when given, is what the test list
// shows as its GetParam(), as for a test of TEST_P.
inline void registerTest(const std::string& suite, const std::string& name, std::function<void()> body,
                         const char* valueParam = nullptr) {
  ::testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, valueParam, __FILE__, __LINE__,
                          [body]() -> ::testing::Test* { return new FunctionTest(body); });
}

}  // namespace kelb::test
