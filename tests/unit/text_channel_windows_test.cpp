// The text channel and the file services over Windows pipes: a read from a
// pipe whose writer has gone, and a write that the system takes only in part.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_services.h"
#include "textio/integer_reader.h"
#include "textio/textio_testing.h"
#include "unit/channel_fixture.h"
#include "unit/reading_script.h"

namespace kelb::test {
namespace {

// Both ends of an anonymous pipe; a thread hands the bytes to the write end
// in pieces, so that a buffer fill is put together from short reads, and
// closes it at the end, as a writer that has finished does.
class PipeWriter {
 public:
  PipeWriter(std::string bytes, std::size_t piece) {
    if (!::CreatePipe(&read_, &write_, nullptr, 0)) return;
    thread_ = std::thread([this, bytes = std::move(bytes), piece] {
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        DWORD written = 0;
        if (!::WriteFile(write_, bytes.data() + at, static_cast<DWORD>(std::min(piece, bytes.size() - at)), &written,
                         nullptr))
          break;
        ::Sleep(0);
      }
      ::CloseHandle(write_);
    });
  }
  ~PipeWriter() {
    // The read end goes first, so that a writer the test never drained fails
    // instead of waiting for room.
    if (read_ != nullptr) ::CloseHandle(read_);
    if (thread_.joinable()) thread_.join();
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  bool opened() const { return read_ != nullptr; }
  platform::Handle readEnd() const { return reinterpret_cast<platform::Handle>(read_); }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  std::thread thread_;
};

// The channel bound to the empty name, on the read end of the pipe in place
// of standard input.
class ReadingAPipe : public ChannelTest, public ::testing::WithParamInterface<PiecesCase> {
 protected:
  void openOnPipe(const PipeWriter& writer) {
    StandardHandles handles = standardHandles();
    handles.input = writer.readEnd();
    replaceStandardHandles(handles);
    assignName(channel, "");
    openRead(channel);
  }
  void TearDown() override {
    ChannelTest::TearDown();
    openStandardChannels();
  }
};

// Every script of the table, with the end of the data where the writer has
// gone: Windows says ERROR_BROKEN_PIPE there, which is no error of the read.
TEST_P(ReadingAPipe, GivesTheValuesAndCodesOfTheScript) {
  const auto& [streamCase, piece] = GetParam();
  PipeWriter writer(streamCase.bytes, piece);
  ASSERT_TRUE(writer.opened());
  openOnPipe(writer);
  ASSERT_EQ(ioResult(), 0);
  runSteps(channel, streamCase);
}

INSTANTIATE_TEST_SUITE_P(InPieces, ReadingAPipe,
                         ::testing::Combine(::testing::ValuesIn(streamCases()), ::testing::Values(1u, 7u)),
                         piecesCaseName);

// A named pipe in non-blocking mode that nobody reads takes a write in part
// (Wine takes none of it) and still reports success. The file services'
// own WriteFile, with the call table's default entry, must give the count
// the system wrote, which is what the reader then finds.
TEST(FileServicesOnAPipe, WriteGivesTheCountTheSystemWrote) {
  const std::string name = "\\\\.\\pipe\\kelb-short-write-" + std::to_string(::GetCurrentProcessId());
  constexpr DWORD PIPE_BUFFER = 16;
  const HANDLE server = ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1,
                                           PIPE_BUFFER, PIPE_BUFFER, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << ::GetLastError();
  const HANDLE client = ::CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(client, INVALID_HANDLE_VALUE) << ::GetLastError();

  const std::vector<char> bytes(64 * 1024, 'x');
  platform::DWORD written = 0;
  const bool done = platform::WriteFile(reinterpret_cast<platform::Handle>(server), bytes.data(),
                                        static_cast<platform::DWORD>(bytes.size()), &written);
  DWORD waiting = 0;
  const BOOL peeked = ::PeekNamedPipe(client, nullptr, 0, nullptr, &waiting, nullptr);
  ::CloseHandle(client);
  ::CloseHandle(server);
  ASSERT_TRUE(done) << "a non-blocking pipe refuses no write, it takes less";
  ASSERT_TRUE(peeked);
  EXPECT_LT(written, bytes.size());
  EXPECT_EQ(written, waiting) << "the count given is what reached the pipe";
}

}  // namespace
}  // namespace kelb::test
