// output_test.cpp -- where zopdic's output goes: convert's output file, whatever
// kind of file OUT names, and standard output that cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/convert.h"
#include "test_util.h"
#include "zopdic/runs.h"

namespace {

using zop_test::ChildResult;
using zopdic_test::kSampleDic;
using zopdic_test::Zopdic;

const std::string kUtf8 = "#ZopDic 1.00\n*Main\n\xE8\xA1\xA8\n";  // 表
const std::string kSjis = "#ZopDic 1.00\n*Main\n\x95\x5C\n";

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Slurp(const std::string& path) {
  std::string bytes, error;
  EXPECT_TRUE(zopdic::ReadWholeFile(path, bytes, error)) << path << ": " << error;
  return bytes;
}

// The names in a directory, sorted: a temporary file left behind shows here.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat Lstat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
  return info;
}

// A folder holding mine.txt, the UTF-8 dictionary that converts to kSjis.
std::string Folder() {
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/mine.txt", kUtf8);
  return dir;
}

TEST(ZopdicConvertOutput, AReplacedFileKeepsItsModeAndWhereTheProcessMaySetThemItsOwners) {
  const bool root = geteuid() == 0;
  // Root may give the file to anyone, so the owner and group kept are any numbers.
  const uid_t owner = root ? 12345 : geteuid();
  const gid_t group = root ? 23456 : getegid();
  for (mode_t mode : {0600, 0640, 0604, 0755, 0700}) {
    SCOPED_TRACE(mode);
    std::string dir = Folder();
    Spit(dir + "/out.dic", "old");
    ASSERT_EQ(0, chmod((dir + "/out.dic").c_str(), mode));
    if (root && chown((dir + "/out.dic").c_str(), owner, group) != 0) {
      // Root of a user namespace (unshare -r, a rootless build) owns no other user.
      GTEST_SKIP() << "root here cannot give a file to uid " << owner << ": "
                   << std::strerror(errno);
    }
    ChildResult r = Zopdic({"convert", "mine.txt", "-o", "out.dic"}, dir);
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ(kSjis, Slurp(dir + "/out.dic"));
    struct stat info = Lstat(dir + "/out.dic");
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(mode, info.st_mode & 07777);
    EXPECT_EQ(owner, info.st_uid);
    EXPECT_EQ(group, info.st_gid);
    EXPECT_EQ((std::vector<std::string>{"mine.txt", "out.dic"}), Names(dir));
  }
}

TEST(ZopdicConvertOutput, ALinkStaysAndTheFileItNamesIsWritten) {
  const struct {
    const char* label;
    std::string link_to;  // what the link out.dic holds
    std::string file;     // the file written, from the folder
  } kCases[] = {
      {"a link to a file beside it", "real.dic", "real.dic"},
      {"a link to a file in another folder", "sub/real.dic", "sub/real.dic"},
      {"a link to a link", "sub/again", "sub/real.dic"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = Folder();
    std::filesystem::create_directory(dir + "/sub");
    Spit(dir + "/" + c.file, "old");
    ASSERT_EQ(0, chmod((dir + "/" + c.file).c_str(), 0640));
    ASSERT_EQ(0, symlink("real.dic", (dir + "/sub/again").c_str()));
    ASSERT_EQ(0, symlink(c.link_to.c_str(), (dir + "/out.dic").c_str()));
    const std::vector<std::string> names = Names(dir), sub_names = Names(dir + "/sub");
    ChildResult r = Zopdic({"convert", "mine.txt", "-o", "out.dic"}, dir);
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_TRUE(S_ISLNK(Lstat(dir + "/out.dic").st_mode));
    EXPECT_EQ(c.link_to, std::filesystem::read_symlink(dir + "/out.dic").string());
    EXPECT_EQ(kSjis, Slurp(dir + "/" + c.file));
    EXPECT_EQ(0640u, Lstat(dir + "/" + c.file).st_mode & 07777);
    EXPECT_EQ(names, Names(dir));  // no temporary file left in either folder
    EXPECT_EQ(sub_names, Names(dir + "/sub"));
  }

  // A link that names nothing is not written through.
  std::string dir = Folder();
  ASSERT_EQ(0, symlink("nowhere/real.dic", (dir + "/out.dic").c_str()));
  ChildResult r = Zopdic({"convert", "mine.txt", "-o", "out.dic"}, dir);
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("zopdic: convert: out.dic: cannot write the file (No such file or directory)\n", r.err);
  EXPECT_EQ((std::vector<std::string>{"mine.txt", "out.dic"}), Names(dir));
}

TEST(ZopdicConvertOutput, AFifoIsWrittenNotReplaced) {
  std::string dir = Folder();
  ASSERT_EQ(0, mkfifo((dir + "/fifo").c_str(), 0600));
  // cat reads the FIFO in the background; each side gives up after 10 seconds, so that a
  // fault (the FIFO replaced, or never opened) fails the test instead of stopping it.
  ChildResult r = zop_test::RunCommand(
      dir, "timeout 10 cat fifo >got & timeout 10 " + zop_test::ShellQuote(ZOPDIC_PATH) +
               " convert mine.txt -o fifo; written=$?; wait $!; echo $written $?");
  EXPECT_EQ("0 0\n", r.out) << "zopdic's status and cat's (124 when timed out)";
  EXPECT_EQ("", r.err);
  EXPECT_EQ(kSjis, Slurp(dir + "/got"));
  EXPECT_TRUE(S_ISFIFO(Lstat(dir + "/fifo").st_mode));
  EXPECT_EQ((std::vector<std::string>{"fifo", "got", "mine.txt"}), Names(dir));

  // A link to the pipe of standard output, which has no path of its own, as /dev/stdout is.
  if (access("/proc/self/fd/1", F_OK) != 0) GTEST_SKIP() << "there is no /proc/self/fd";
  ASSERT_EQ(0, symlink("/proc/self/fd/1", (dir + "/stdout").c_str()));
  r = Zopdic({"convert", "mine.txt", "-o", "stdout"}, dir);
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ(kSjis, r.out);
  EXPECT_TRUE(S_ISLNK(Lstat(dir + "/stdout").st_mode));
}

TEST(ZopdicConvertOutput, ADeviceIsWrittenNotReplaced) {
  const struct {
    const char* name;
    unsigned minor;  // of the memory devices, major 1: /dev/null and /dev/full
    int exit_code;
    std::string err;
  } kCases[] = {
      {"null", 3, 0, ""},
      {"full", 7, 1, "zopdic: convert: full: cannot write the file (No space left on device)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string dir = Folder(), device = dir + "/" + c.name;
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
      GTEST_SKIP() << "mknod(2) cannot make a character device here (it needs root)";
    }
    int fd = open(device.c_str(), O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "devices do not open in this file system (mounted nodev?)";
    close(fd);
    ChildResult r = Zopdic({"convert", "mine.txt", "-o", c.name}, dir);
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(c.err, r.err);
    struct stat info = Lstat(device);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(makedev(1, c.minor), info.st_rdev);
    EXPECT_EQ(2u, Names(dir).size());  // the device and mine.txt
  }
}

// A file that the user may not write, in a folder the user may write, is refused and stays
// as it was. Root writes any file, so as root the test runs zopdic as nobody: a copy of it
// in a folder that nobody reaches, since the build's folders may be closed to others.
TEST(ZopdicConvertOutput, AFileTheUserMayNotWriteIsRefused) {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  std::string top, dir, program = ZOPDIC_PATH;
  if (uid == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "there is no user nobody to run zopdic as";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zopdic-user-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    top = pattern;
    ASSERT_EQ(0, chmod(top.c_str(), 0755));
    program = top + "/zopdic";
    std::filesystem::copy_file(ZOPDIC_PATH, program);
    ASSERT_EQ(0, chmod(program.c_str(), 0755));
    dir = top + "/work";
    std::filesystem::create_directory(dir);
  } else {
    dir = zop_test::MakeTempDir();
  }
  Spit(dir + "/mine.txt", kUtf8);
  Spit(dir + "/out.dic", "old");
  for (const std::string& name : {std::string(), std::string("/mine.txt"), std::string("/out.dic")}) {
    if (chown((dir + name).c_str(), uid, gid) != 0) {  // the user's own, as they were
      // Root of a user namespace (unshare -r, a rootless build) owns no other user.
      const int error = errno;
      if (!top.empty()) std::filesystem::remove_all(top);
      GTEST_SKIP() << "cannot give the files to uid " << uid << ": " << std::strerror(error);
    }
  }
  ASSERT_EQ(0, chmod((dir + "/out.dic").c_str(), 0444));
  ChildResult r = zop_test::RunInChild([&] {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
      return 125;
    }
    if (chdir(dir.c_str()) != 0) return 127;
    execl(program.c_str(), program.c_str(), "convert", "mine.txt", "-o", "out.dic",
          static_cast<char*>(nullptr));
    return 127;
  });
  if (r.exit_code != 125) {
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("zopdic: convert: out.dic: cannot write the file (Permission denied)\n", r.err);
    EXPECT_EQ("old", Slurp(dir + "/out.dic"));
    EXPECT_EQ((std::vector<std::string>{"mine.txt", "out.dic"}), Names(dir));
  }
  if (!top.empty()) std::filesystem::remove_all(top);
  if (r.exit_code == 125) GTEST_SKIP() << "cannot become the user nobody";
}

// Every command with its standard output on /dev/full: the output is lost, and the command
// says so and fails. A long sample ends at its first failed write.
TEST(ZopdicOutput, LostStandardOutputIsAFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "there is no /dev/full to write to";
  const struct {
    std::vector<std::string> args;
    const char* command;
    bool traced = false;  // the trace comes first on standard error
  } kCases[] = {
      {{"check", kSampleDic}, "check"},
      {{"check", kSampleDic, kSampleDic, kSampleDic}, "check"},
      {{"sample", kSampleDic}, "sample"},
      {{"sample", kSampleDic, "-n", "1000000000000"}, "sample"},
      {{"sample", kSampleDic, "--trace", "-n", "3"}, "sample", true},
      {{"stats", kSampleDic}, "stats"},
      {{"convert", kSampleDic, "--to-utf8"}, "convert"},
      {{"check", "--help"}, "check"},
      {{"sample", "--version"}, "sample"},
      {{"--help"}, ""},
      {{"--version"}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
    ChildResult r = zop_test::RunInChild([&] {
      int fd = open("/dev/full", O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) return 126;
      alarm(60);  // a sample that goes on writing ends here, and fails
      std::vector<char*> argv{const_cast<char*>(ZOPDIC_PATH)};
      for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ZOPDIC_PATH, argv.data());
      return 127;
    });
    EXPECT_EQ(1, r.exit_code);
    const std::string line = std::string("zopdic: ") + c.command + (*c.command ? ": " : "") +
                             "cannot write to standard output (No space left on device)\n";
    EXPECT_EQ(line, c.traced ? r.err.substr(r.err.size() - std::min(r.err.size(), line.size()))
                             : r.err);
  }
}

}  // namespace
