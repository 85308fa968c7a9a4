// Puts a scripted function into one entry of the backend's system-call table
// for the life of an object. The calls it sees are numbered from 1; a call
// with an outcome fails with that error number or, for a read or a write,
// passes on at most that many bytes; every other call runs the default. An
// outcome that no call reached fails the test, naming the call. One object
// per entry at a time: a table entry is a plain function, with no state of
// its own.
//
// The entries and error numbers that tests of shared code script, and the
// null device they name, under the same names on both backends, come from the backend's part:
// injected_calls_posix.h or injected_calls_windows.h, which the build names
// in KELB_INJECTED_CALLS (tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>

#include KELB_INJECTED_CALLS

namespace kelb::test {

using platform::SystemCalls;

struct Outcome {
  int error = 0;                  // fail with this error number, or
  std::size_t atMost = SIZE_MAX;  // hand on at most this many bytes
};

inline Outcome failWith(int error) { return {error}; }
inline Outcome shortTo(std::size_t bytes) { return {0, bytes}; }

template <auto Entry,
          typename Function = typename std::remove_reference_t<decltype(platform::systemCalls.*Entry)>::Function>
class InjectedCalls;

template <auto Entry, typename Result, typename... Args>
class InjectedCalls<Entry, Result(Args...)> {
 public:
  explicit InjectedCalls(std::map<int, Outcome> outcomes = {}) {
    script() = std::move(outcomes);
    count() = 0;
    entry().current = call;
  }
  ~InjectedCalls() {
    entry().current = entry().original;
    for (const auto& [number, outcome] : script()) ADD_FAILURE() << entry().name << " call " << number << " never came";
    script().clear();
  }
  InjectedCalls(const InjectedCalls&) = delete;
  InjectedCalls& operator=(const InjectedCalls&) = delete;

  // The calls made so far, scripted or not.
  int calls() const { return count(); }

 private:
  static auto& entry() { return platform::systemCalls.*Entry; }
  static std::map<int, Outcome>& script() {
    static std::map<int, Outcome> outcomes;
    return outcomes;
  }
  static int& count() {
    static int calls = 0;
    return calls;
  }

  static Result call(Args... args) {
    const auto found = script().find(++count());
    if (found == script().end()) return entry().original(args...);
    const Outcome outcome = found->second;
    script().erase(found);
    if (outcome.error != 0) return failedCall<Result, sizeof...(Args)>(outcome.error);
    return shortened(outcome.atMost, args...);
  }

  // A read or a write takes its byte count third on either backend.
  // The formatter takes the requires clause's && for a reference.
  // clang-format off
  template <typename Target, typename Buffer, typename Count, typename... Rest>
  static Result shortened(std::size_t atMost, Target target, Buffer buffer, Count bytes, Rest... rest)
    requires(std::is_pointer_v<Buffer> && std::is_integral_v<Count>)
  {
    // clang-format on
    return entry().original(target, buffer, static_cast<Count>(std::min<std::size_t>(bytes, atMost)), rest...);
  }
  template <typename... Others>
  static Result shortened(std::size_t, Others... args) {
    ADD_FAILURE() << entry().name << " has no byte count to shorten";
    return entry().original(args...);
  }
};

}  // namespace kelb::test
