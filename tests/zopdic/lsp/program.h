// program.h -- the real `zopdic lsp` as an editor runs it: a child process whose
// standard input and output are pipes held open, messages written as they are framed and
// read back as they arrive, on POSIX systems and on Windows alike.
#ifndef ZOP_TESTS_LSP_PROGRAM_H
#define ZOP_TESTS_LSP_PROGRAM_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace zop_test {

struct LspPipes;  // the child and the parent's ends of its pipes, the system's own

class LspProgram {
 public:
  using json = nlohmann::json;
  // Starts program with args; its standard error is kept apart.
  LspProgram(const std::string& program, const std::vector<std::string>& args);
  ~LspProgram();
  LspProgram(const LspProgram&) = delete;
  LspProgram& operator=(const LspProgram&) = delete;

  bool started() const;
  void Write(const std::string& bytes);
  void Send(const json& message);
  // Sends a request and waits up to 60 s for its answer (null when none came).
  json Request(const std::string& method, const json& params);
  void Notify(const std::string& method, const json& params);
  // Waits up to 60 s for a message for which match holds; null when none came.
  json AwaitMessage(const std::function<bool(const json&)>& match);
  // Waits up to 60 s for the program to end, its input closed first or held open: its
  // exit status, or -1 when it did not end (it is then killed).
  int Finish(bool close_input = true);
  // Everything the program wrote to its standard output, once it has ended.
  const std::string& output() const { return output_; }

 private:
  void ReadLoop();
  std::unique_ptr<LspPipes> pipes_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string output_;        // every byte read
  size_t parsed_ = 0;         // of output_, the bytes of whole messages
  std::vector<json> messages_;  // everything the program sent, in order
  bool ended_ = false;        // its output has ended
  int next_id_ = 1;
};

}  // namespace zop_test

#endif  // ZOP_TESTS_LSP_PROGRAM_H
