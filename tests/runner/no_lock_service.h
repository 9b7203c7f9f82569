#pragma once

// A home on a network file system whose lock service does not answer: every
// flock of the process is refused with ENOLCK, as the kernel's NFS client
// refuses it then; or on a file system without locks (EOPNOTSUPP, as some
// FUSE and network file systems answer). Made with a seccomp filter, which needs no privileges, holds
// for the thread that sets it (and the threads and programs it starts) and is
// kept across exec; for the child of a QProcess, from its child process
// modifier (async-signal-safe: two system calls).
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cerrno>
#include <cstddef>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace runnertest {

#if defined(__x86_64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr unsigned kAuditArch = 0;  // not made here: callers skip
#endif

inline bool canRefuseLocks() { return kAuditArch != 0; }

// From now on, in this thread (and in any thread it starts or program it
// executes), flock fails with `error`. False when the filter cannot be set.
inline bool refuseEveryLock(int error = ENOLCK) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace runnertest
