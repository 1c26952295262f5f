// A file system without locks, for the tests: every file and directory of a
// backing directory, passed through, except that every lock fails with
// ENOLCK, as on a network share that keeps none.
//
//   zelm_nolock_fs BACKING MOUNTPOINT     (runs in the foreground until unmounted)
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string backing;

// FUSE hands over paths that start with a slash, so joining needs no separator: backing "/tmp/b"
// and "/a.txt" give "/tmp/b/a.txt", and the root "/" gives "/tmp/b/".
std::string Real(const char* path) {
  return backing + path;
}

// FUSE handlers report a failure as a negated errno, so this must get the system call's result
// directly, before another call can change errno.
int Result(int rc) {
  return rc < 0 ? -errno : rc;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  return Result(::lstat(Real(path).c_str(), st));
}

// Passing offset 0 to fill makes libfuse collect the whole directory in one call, so the offset
// asked for can be ignored.
int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  DIR* dir = ::opendir(Real(path).c_str());
  if (dir == nullptr) return -errno;
  while (dirent* entry = ::readdir(dir)) fill(buffer, entry->d_name, nullptr, 0, {});
  ::closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  int fd = ::open(Real(path).c_str(), info->flags);
  if (fd < 0) return -errno;
  // Read, Write, Fsync and Release get this descriptor back through fh; Release closes it.
  info->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* info) {
  int fd = ::open(Real(path).c_str(), info->flags, mode);
  if (fd < 0) return -errno;
  info->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  // pread leaves the descriptor's own position alone, so requests at different offsets can share
  // one handle.
  ssize_t done = ::pread(static_cast<int>(info->fh), buffer, size, offset);
  return done < 0 ? -errno : static_cast<int>(done);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  ssize_t done = ::pwrite(static_cast<int>(info->fh), buffer, size, offset);
  return done < 0 ? -errno : static_cast<int>(done);
}

int Release(const char*, fuse_file_info* info) {
  ::close(static_cast<int>(info->fh));
  return 0;
}

int Fsync(const char*, int, fuse_file_info* info) {
  return Result(::fsync(static_cast<int>(info->fh)));
}

int Truncate(const char* path, off_t size, fuse_file_info* info) {
  // With an open handle the descriptor is used, which still works once the name is gone.
  if (info != nullptr) return Result(::ftruncate(static_cast<int>(info->fh), size));
  return Result(::truncate(Real(path).c_str(), size));
}

int Unlink(const char* path) {
  return Result(::unlink(Real(path).c_str()));
}

int MkDir(const char* path, mode_t mode) {
  return Result(::mkdir(Real(path).c_str(), mode));
}

int RmDir(const char* path) {
  return Result(::rmdir(Real(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags) {
  // Plain rename cannot honour flags such as RENAME_NOREPLACE, so a flagged request is refused
  // instead of being carried out without them.
  if (flags != 0) return -EINVAL;
  return Result(::rename(Real(from).c_str(), Real(to).c_str()));
}

int Chmod(const char* path, mode_t mode, fuse_file_info*) {
  return Result(::chmod(Real(path).c_str(), mode));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
  return Result(::lchown(Real(path).c_str(), uid, gid));
}

int Utimens(const char* path, const struct timespec times[2], fuse_file_info*) {
  return Result(::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int StatFs(const char* path, struct statvfs* st) {
  return Result(::statvfs(Real(path).c_str(), st));
}

// Without this handler the kernel would keep record locks itself and they would succeed. The
// refusal covers queries as well as lock and unlock requests.
int Lock(const char*, fuse_file_info*, int, struct flock*) {
  return -ENOLCK;
}

// Whole-file locks arrive apart from record locks, so they need a refusal of their own.
int Flock(const char*, fuse_file_info*, int) {
  return -ENOLCK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zelm_nolock_fs BACKING MOUNTPOINT\n");
    return 2;
  }
  backing = argv[1];
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.truncate = Truncate;
  ops.unlink = Unlink;
  ops.mkdir = MkDir;
  ops.rmdir = RmDir;
  ops.rename = Rename;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.utimens = Utimens;
  ops.statfs = StatFs;
  ops.lock = Lock;
  ops.flock = Flock;
  char name[] = "zelm_nolock_fs";
  // Staying in the foreground keeps the process id that the caller forked, which LocklessMount
  // signals and waits for.
  char foreground[] = "-f";
  char single[] = "-s";
  char options[] = "-o";
  // Lets in users other than the mounting one and has the kernel check modes and owners, since
  // these handlers do not.
  char shared[] = "allow_other,default_permissions";
  char* fuseArgs[] = {name, foreground, single, options, shared, argv[2], nullptr};
  return fuse_main(6, fuseArgs, &ops, nullptr);
}
