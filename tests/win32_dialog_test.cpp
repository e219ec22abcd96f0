// win32_dialog_test.cpp -- the Windows platform layer: the error notice is a real message
// box, seen from the Win32 side as a user sees it (a watcher thread finds it by its
// caption, reads it and presses OK), and the clock is the system time in UTC.
// Under wine the boxes need a display driver, the null one will do, and the ANSI code
// page 932 of a Japanese locale, so that the Shift_JIS caption reads as Japanese.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "platform.h"
#include "report.h"
#include "test_util.h"
#include "zop.h"

namespace zop {
namespace {

using zop_test::Sjis;

// What the watcher saw of one message box.
struct SeenBox {
  std::wstring caption;      // as the window holds it, UTF-16
  std::string text;          // the message, in the ANSI code page
  DWORD thread = 0;          // the thread that runs the box
  bool owned = true;         // has an owner window
  bool ok_button = false;
  bool cancel_button = false;
  bool stop_icon = false;    // the icon of MB_ICONERROR
  int boxes_at_once = 0;     // boxes of the process on screen with it, itself included
};

std::wstring Utf16(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

bool IsOwnVisibleWindow(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId() && IsWindowVisible(window);
}

// A visible message box of this process with the error caption. Other test programs
// may show boxes with the same caption at the same time; only this process's count.
HWND FindBox() {
  for (HWND w = FindWindowA("#32770", kErrorCaption); w;
       w = FindWindowExA(nullptr, w, "#32770", kErrorCaption)) {
    if (IsOwnVisibleWindow(w)) return w;
  }
  return nullptr;  // none, or the window list changed under the search: look again
}

BOOL CALLBACK CountOwnBoxes(HWND window, LPARAM count) {
  char class_name[16] = {};
  char caption[64] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  GetWindowTextA(window, caption, sizeof caption);
  if (IsOwnVisibleWindow(window) && std::string(class_name) == "#32770" &&
      std::string(caption) == kErrorCaption) {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

SeenBox Read(HWND box) {
  SeenBox seen;
  wchar_t caption[64] = {};
  seen.caption.assign(caption, static_cast<size_t>(GetWindowTextW(box, caption, 64)));
  char text[2048] = {};
  // The message is the static control 0xFFFF of the box.
  seen.text.assign(text, GetDlgItemTextA(box, 0xFFFF, text, sizeof text));
  seen.thread = GetWindowThreadProcessId(box, nullptr);
  seen.owned = GetWindow(box, GW_OWNER) != nullptr;
  seen.ok_button = GetDlgItem(box, IDOK) != nullptr;
  seen.cancel_button = GetDlgItem(box, IDCANCEL) != nullptr;
  HWND icon = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon = child;
  }
  seen.stop_icon = icon && reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)) ==
                               LoadIconA(nullptr, IDI_HAND);
  EnumWindows(CountOwnBoxes, reinterpret_cast<LPARAM>(&seen.boxes_at_once));
  return seen;
}

BOOL CALLBACK PressOkOnAll(HWND window, LPARAM) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

// Runs call on this thread while a watcher thread reads and closes every message box
// with the error caption, one after another, as a user pressing OK would, and returns
// what it saw. A call that shows no such box but blocks in a window of its own has that
// window closed after half a minute: a failure, not a hang.
std::vector<SeenBox> ShowAndWatch(const std::function<void()>& call) {
  std::vector<SeenBox> boxes;
  bool closed_other_windows = false;
  std::atomic<bool> done{false};
  const DWORD caller = GetCurrentThreadId();
  std::thread watcher([&] {
    ULONGLONG last_progress = GetTickCount64();
    while (!done) {
      HWND box = FindBox();
      if (box) {
        boxes.push_back(Read(box));
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        while (IsWindow(box) && !done) Sleep(1);
        last_progress = GetTickCount64();
      } else if (GetTickCount64() - last_progress > 30000) {
        closed_other_windows = true;
        EnumThreadWindows(caller, PressOkOnAll, 0);
        last_progress = GetTickCount64();
      }
      Sleep(2);
    }
  });
  call();
  done = true;
  watcher.join();
  EXPECT_FALSE(closed_other_windows) << "the call waited in a window that is not the box";
  return boxes;
}

const std::string kHeader = "#ZopDic 1.00\r\n";

TEST(ShowErrorDialog, IsAMessageBoxWithoutOwnerWithTheCaptionTheTextAStopIconAndOk) {
  ASSERT_EQ(932u, GetACP()) << "the tests need a Japanese locale (LANG=ja_JP.UTF-8 under wine)";
  const std::string message = Sjis("タグ Foo は存在しません。\n");
  std::vector<SeenBox> boxes =
      ShowAndWatch([&] { ShowErrorDialog(kErrorCaption, message.c_str()); });
  ASSERT_EQ(1u, boxes.size());
  const SeenBox& box = boxes[0];
  EXPECT_EQ(Utf16("「ケルノ」エラー"), box.caption);
  EXPECT_EQ(message, box.text);
  EXPECT_EQ(GetCurrentThreadId(), box.thread) << "the caller waits in the box";
  EXPECT_FALSE(box.owned);
  EXPECT_TRUE(box.ok_button);
  EXPECT_FALSE(box.cancel_button);
  EXPECT_TRUE(box.stop_icon);
  EXPECT_EQ(1, box.boxes_at_once);
}

TEST(ReportError, ModeZeroShowsTheFormattedMessageInABoxAndWritesNothing) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  std::vector<SeenBox> boxes =
      ShowAndWatch([] { ReportError(ZOP_ERRMODE_DIALOG, kMsgNoSuchTag, "Foo"); });
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(Sjis("タグ Foo は存在しません。\n"), boxes[0].text);
  EXPECT_EQ(Utf16("「ケルノ」エラー"), boxes[0].caption);
}

TEST(LoadDic, MessagesAreBoxesUntilAModeIsChosen) {
  std::string path = zop_test::WriteTempFile(kHeader + "*Bad name\r\n");
  EngineState state;
  int32_t result = -1;
  std::vector<SeenBox> boxes = ShowAndWatch([&] { result = LoadDic(state, path.c_str()); });
  EXPECT_EQ(ZOP_DIC_BAD_TAG, result);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("*Bad name" + Sjis(": 正しくないタグ名です。読み込みを中止します。"), boxes[0].text);
}

TEST(MakeKakugen, EachMessageIsABoxOfItsOwnShownOneAtATime) {
  std::string path = zop_test::WriteTempFile(kHeader + "*Main\r\n<$Missing|$Empty>\r\n*Empty\r\n");
  EngineState state;
  ASSERT_EQ(ZOP_DIC_OK, LoadDic(state, path.c_str()));
  std::string maxim = "(none)";
  std::vector<SeenBox> boxes = ShowAndWatch([&] {
    const char* text = MakeKakugen(state);
    if (text) maxim = text;
  });
  EXPECT_EQ("<|>", maxim);  // both references vanish, after a box each
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(Sjis("タグ Missing は存在しません。\n"), boxes[0].text);
  EXPECT_EQ(Sjis("タグ Empty には word が存在しません。\n"), boxes[1].text);
  for (const SeenBox& box : boxes) {
    SCOPED_TRACE(box.text);
    EXPECT_EQ(1, box.boxes_at_once);
    EXPECT_EQ(GetCurrentThreadId(), box.thread);
  }
}

TEST(MakeKakugen, ModesOneAndTwoShowNoBox) {
  std::string path = zop_test::WriteTempFile(kHeader + "*Main\r\n$Missing\r\n");
  for (int32_t mode : {ZOP_ERRMODE_STDERR, ZOP_ERRMODE_SILENT}) {
    SCOPED_TRACE(mode);
    EngineState state;
    SetErrorMode(state, mode);
    ASSERT_EQ(ZOP_DIC_OK, LoadDic(state, path.c_str()));
    testing::internal::CaptureStderr();
    std::vector<SeenBox> boxes = ShowAndWatch([&] { MakeKakugen(state); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(mode == ZOP_ERRMODE_STDERR ? Sjis("タグ Missing は存在しません。\n\n") : "", err);
  }
}

// Milliseconds since midnight of a reading.
int64_t DayMilliseconds(int64_t hour, int64_t minute, int64_t second, int64_t millisecond) {
  return ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
}

TEST(ReadUtcClock, ReadsTheSystemTimeInUtc) {
  // A reading between two of GetSystemTime's; midnight in between would break the
  // order, so the few such rounds are read again.
  for (int round = 0; round < 3; ++round) {
    SYSTEMTIME before, after;
    GetSystemTime(&before);
    ClockReading now = ReadUtcClock();
    GetSystemTime(&after);
    int64_t b = DayMilliseconds(before.wHour, before.wMinute, before.wSecond, before.wMilliseconds);
    int64_t n = DayMilliseconds(now.hour, now.minute, now.second, now.millisecond);
    int64_t a = DayMilliseconds(after.wHour, after.wMinute, after.wSecond, after.wMilliseconds);
    if (a < b) continue;
    EXPECT_LE(b, n);
    EXPECT_LE(n, a);
    return;
  }
  FAIL() << "the clock went back three times";
}

}  // namespace
}  // namespace zop

#endif  // _WIN32
