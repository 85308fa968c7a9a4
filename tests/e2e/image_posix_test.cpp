// What the Linux build promises about kelb's image, read from its ELF headers.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "e2e/testing_names.h"

namespace kelb::test {
namespace {

struct Image {
  Elf64_Ehdr header{};
  std::vector<Elf64_Phdr> segments;
};

Image readImage(const char* path) {
  Image image;
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(&image.header), sizeof image.header);
  if (!file || std::memcmp(image.header.e_ident, ELFMAG, SELFMAG) != 0 || image.header.e_ident[EI_CLASS] != ELFCLASS64)
    return image;
  image.segments.resize(image.header.e_phnum);
  file.seekg(static_cast<std::streamoff>(image.header.e_phoff));
  file.read(reinterpret_cast<char*>(image.segments.data()),
            static_cast<std::streamsize>(image.segments.size() * sizeof(Elf64_Phdr)));
  if (!file) image.segments.clear();
  return image;
}

// A whole run takes milliseconds; the dynamic loader would add its own, and
// a report's addresses need the image at its link address.
TEST(LinuxImage, IsAStaticExecutableAtItsLinkAddress) {
#ifdef KELB_SANITIZE
  GTEST_SKIP() << "the sanitizers need the dynamic run-time";
#endif
  const Image image = readImage(KELB_BINARY);
  ASSERT_FALSE(image.segments.empty()) << KELB_BINARY << " is no 64-bit ELF file";
  EXPECT_EQ(image.header.e_type, ET_EXEC) << "position independent";
  for (const Elf64_Phdr& segment : image.segments) {
    EXPECT_NE(segment.p_type, static_cast<Elf64_Word>(PT_INTERP)) << "names a dynamic loader";
    EXPECT_NE(segment.p_type, static_cast<Elf64_Word>(PT_DYNAMIC)) << "has a dynamic section";
  }
}

TEST(Image, HoldsNoNameOfATestingHeader) { expectNoTestingName("nm", KELB_BINARY); }

}  // namespace
}  // namespace kelb::test
