/*
 * Checks how a numeric run-time code becomes a Failure, and the tree of kinds such a Failure
 * points to. The first tests run failureFromCode over a table of expected names and messages, then
 * compare some kinds by address, because two kinds could carry the same name. The later tests need
 * no code: they walk the kinds through parent and derivesFrom and pin the tree's shape, with
 * KIND_EXCEPTION as the root. A kind added to the tree has to be entered in allKinds and in
 * branches, or these loops pass it by.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_testing.h"

namespace kelb {
namespace {

using namespace failure_kinds;

// One expected result. The code is 16 bits wide, so 65535 in the last row is the largest there can
// be.
struct CodeRow {
  std::uint16_t code;
  std::string_view kind;
  std::string_view message;
};

// Every code with a row of its own, then codes that fall to the last row.
constexpr CodeRow codeTable[] = {
    {1, "EOUTOFMEMORY", "Out of memory"},
    {2, "EINOUTERROR", "File not found"},
    {3, "EINOUTERROR", "Invalid filename"},
    {4, "EINOUTERROR", "Too many open files"},
    {5, "EINOUTERROR", "Access denied"},
    {6, "EINOUTERROR", "Invalid file handle"},
    {15, "EINOUTERROR", "Invalid drive specified"},
    {100, "EINOUTERROR", "Read past end of file"},
    {101, "EINOUTERROR", "Disk Full"},
    {102, "EINOUTERROR", "File not assigned"},
    {103, "EINOUTERROR", "File not open"},
    {104, "EINOUTERROR", "File not open for input"},
    {105, "EINOUTERROR", "File not open for output"},
    {106, "EINOUTERROR", "Invalid input"},
    {200, "EDIVBYZERO", "Division by zero"},
    {201, "ERANGEERROR", "Range check error"},
    {203, "EOUTOFMEMORY", "Out of memory"},
    {204, "EINVALIDPOINTER", "Invalid pointer operation"},
    {205, "EOVERFLOW", "Floating point overflow"},
    {206, "EOVERFLOW", "Floating point underflow"},
    {207, "EINVALIDOP", "Invalid floating point operation"},
    {211, "EABSTRACTERROR", "Abstract method called"},
    {215, "EINTOVERFLOW", "Arithmetic overflow"},
    {216, "EACCESSVIOLATION", "Access violation"},
    {219, "EINVALIDCAST", "Invalid type cast"},
    {227, "EASSERTIONFAILED", "Assertion failed"},

    // At least three digits, zero-padded on the left, never cut. 2 has a row
    // of its own, so a one-digit field appears only for codes such as 7.
    {0, "EXCEPTION", "Unknown Run-Time error : 000"},
    {7, "EXCEPTION", "Unknown Run-Time error : 007"},
    {32, "EXCEPTION", "Unknown Run-Time error : 032"},
    {53, "EXCEPTION", "Unknown Run-Time error : 053"},
    {99, "EXCEPTION", "Unknown Run-Time error : 099"},
    {107, "EXCEPTION", "Unknown Run-Time error : 107"},
    {150, "EXCEPTION", "Unknown Run-Time error : 150"},
    {162, "EXCEPTION", "Unknown Run-Time error : 162"},
    {202, "EXCEPTION", "Unknown Run-Time error : 202"},
    {217, "EXCEPTION", "Unknown Run-Time error : 217"},
    {218, "EXCEPTION", "Unknown Run-Time error : 218"},
    {232, "EXCEPTION", "Unknown Run-Time error : 232"},
    {1000, "EXCEPTION", "Unknown Run-Time error : 1000"},
    {10000, "EXCEPTION", "Unknown Run-Time error : 10000"},
    {65535, "EXCEPTION", "Unknown Run-Time error : 65535"},
};

TEST(FailureFromCode, GivesKindAndMessageOfEveryRow) {
  // The code is streamed into each check, because one loop covers all rows and a failure would not
  // otherwise show which row it belongs to.
  for (const CodeRow& row : codeTable) {
    const Failure failure = failureFromCode(row.code);
    // Fatal, because the next line dereferences kind.
    ASSERT_NE(failure.kind, nullptr) << row.code;
    EXPECT_EQ(failure.kind->name, row.kind) << row.code;
    EXPECT_EQ(failure.message.view(), row.message) << row.code;
  }
}

TEST(FailureFromCode, CarriesNoAddressOrFrameYet) {
  const Failure failure = failureFromCode(2);
  EXPECT_EQ(failure.failureAddress, nullptr);
  EXPECT_EQ(failure.failureFrame, nullptr);
}

TEST(FailureFromCode, KindIsTheFamilyMemberItself) {
  // The name alone could be right while the kind sits on the wrong branch.
  EXPECT_EQ(failureFromCode(2).kind, &KIND_EINOUTERROR);
  EXPECT_EQ(failureFromCode(200).kind, &KIND_EDIVBYZERO);
  EXPECT_EQ(failureFromCode(201).kind, &KIND_ERANGEERROR);
  EXPECT_EQ(failureFromCode(203).kind, &KIND_EOUTOFMEMORY);
  EXPECT_EQ(failureFromCode(204).kind, &KIND_EINVALIDPOINTER);
  // 205 and 206, overflow and underflow, differ in message only; both are EOVERFLOW.
  EXPECT_EQ(failureFromCode(206).kind, &KIND_EOVERFLOW);
  EXPECT_EQ(failureFromCode(207).kind, &KIND_EINVALIDOP);
  EXPECT_EQ(failureFromCode(215).kind, &KIND_EINTOVERFLOW);
  // 150 has no row of its own and falls to the general kind.
  EXPECT_EQ(failureFromCode(150).kind, &KIND_EXCEPTION);
}

// Sixteen kinds, three of which no code in codeTable yields: EINTERROR, EMATHERROR and
// EHEAPMEMORYERROR appear only as bases of others.
const FailureKind* const allKinds[] = {
    &KIND_EXCEPTION,      &KIND_EINOUTERROR,      &KIND_EACCESSVIOLATION, &KIND_EINVALIDCAST,
    &KIND_EABSTRACTERROR, &KIND_EASSERTIONFAILED, &KIND_EINTERROR,        &KIND_EDIVBYZERO,
    &KIND_ERANGEERROR,    &KIND_EINTOVERFLOW,     &KIND_EMATHERROR,       &KIND_EINVALIDOP,
    &KIND_EOVERFLOW,      &KIND_EHEAPMEMORYERROR, &KIND_EOUTOFMEMORY,     &KIND_EINVALIDPOINTER,
};

TEST(FailureKinds, EveryKindDerivesFromExceptionAndItself) {
  for (const FailureKind* kind : allKinds) {
    EXPECT_TRUE(derivesFrom(*kind, KIND_EXCEPTION)) << kind->name;
    EXPECT_TRUE(derivesFrom(*kind, *kind)) << kind->name;
  }
  // The reverse direction: the root derives from none of the others. A derivesFrom that answered
  // true to everything would pass the loop above and fail here.
  for (const FailureKind* kind : allKinds) {
    if (kind != &KIND_EXCEPTION) {
      EXPECT_FALSE(derivesFrom(KIND_EXCEPTION, *kind)) << kind->name;
    }
  }
}

TEST(FailureKinds, FormThreeBranchesAndDirectChildren) {
  struct Branch {
    const FailureKind* base;
    std::vector<const FailureKind*> members;
  };
  // Eight bases and seven members make fifteen kinds, which with the root are the sixteen of
  // allKinds. An empty list marks a kind directly under the root with nothing below it.
  const Branch branches[] = {
      {&KIND_EINTERROR, {&KIND_EDIVBYZERO, &KIND_ERANGEERROR, &KIND_EINTOVERFLOW}},
      {&KIND_EMATHERROR, {&KIND_EINVALIDOP, &KIND_EOVERFLOW}},
      {&KIND_EHEAPMEMORYERROR, {&KIND_EOUTOFMEMORY, &KIND_EINVALIDPOINTER}},
      {&KIND_EINOUTERROR, {}},
      {&KIND_EACCESSVIOLATION, {}},
      {&KIND_EINVALIDCAST, {}},
      {&KIND_EABSTRACTERROR, {}},
      {&KIND_EASSERTIONFAILED, {}},
  };
  for (const Branch& branch : branches) {
    // Asks for the direct parent; derivesFrom would also accept a kind slipped in between.
    EXPECT_EQ(branch.base->parent, &KIND_EXCEPTION) << branch.base->name;
    for (const FailureKind* member : branch.members) {
      EXPECT_EQ(member->parent, branch.base) << member->name;
      EXPECT_TRUE(derivesFrom(*member, *branch.base)) << member->name;
      EXPECT_FALSE(derivesFrom(*branch.base, *member)) << member->name;
    }
  }
  // Nothing derives across branches, or from a sibling.
  for (const Branch& from : branches)
    for (const Branch& to : branches) {
      // Skips a row paired with itself, since a base does derive from itself. Eight rows leave 8 *
      // 7 = 56 ordered pairs.
      if (&from == &to) continue;
      EXPECT_FALSE(derivesFrom(*from.base, *to.base)) << from.base->name << " / " << to.base->name;
      for (const FailureKind* member : from.members)
        EXPECT_FALSE(derivesFrom(*member, *to.base)) << member->name << " / " << to.base->name;
    }
  // The loops compare members with other branches' bases only, so siblings under one base need
  // checks of their own.
  EXPECT_FALSE(derivesFrom(KIND_EDIVBYZERO, KIND_ERANGEERROR));
  EXPECT_FALSE(derivesFrom(KIND_EOVERFLOW, KIND_EINVALIDOP));
  EXPECT_FALSE(derivesFrom(KIND_EOUTOFMEMORY, KIND_EINVALIDPOINTER));
}

}  // namespace
}  // namespace kelb
