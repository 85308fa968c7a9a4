// The floor: a process that reads kelb.in whole with plain reads and writes a
// fixed kelb.out, linked statically as kelb is, and does nothing else. No kelb
// run can beat it; bench/run.sh measures kelb against it.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace {

// Larger than the benchmark's kelb.in, so that one read takes it whole and a
// second finds its end.
constexpr std::size_t READ_SIZE = 64 * 1024;
char buffer[READ_SIZE];

constexpr char ANSWER[] = "0\r\n0\r\n";

}  // namespace

int main() {
  const int in = ::open("kelb.in", O_RDONLY);
  if (in < 0) return 1;
  ssize_t count = 0;
  while ((count = ::read(in, buffer, READ_SIZE)) > 0) {
  }
  if (count < 0) return 1;
  ::close(in);
  const int out = ::open("kelb.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return 1;
  if (::write(out, ANSWER, sizeof ANSWER - 1) != static_cast<ssize_t>(sizeof ANSWER - 1)) return 1;
  ::close(out);
  // As kelb ends: at once, with no exit handlers.
  ::_exit(0);
}
