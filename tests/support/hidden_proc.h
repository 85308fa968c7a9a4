// Ways to start a program to which /proc is out of reach, as in a minimal
// container or chroot. Each runs in the child just before exec
// (RunOptions::inChild).
#pragma once

namespace kelb::test {

// Whether this process may mount over /proc in a mount namespace of a
// child's own (root may); asked once, in a throwaway child.
bool canMountOverProc();

// Mounts an empty file system over /proc in a new, private mount namespace,
// so that nothing outside the child sees it. Ends the child with 127 when
// that fails.
void mountOverProc();

// Lowers the descriptor limit to the three standard descriptors, so that
// nothing more can be opened, /proc/self/maps included.
void leaveNoDescriptorFree();

}  // namespace kelb::test
