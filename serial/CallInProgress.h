#pragma once

#include <memory>
#include <utility>

namespace korvalen {

// Counts a call into a socket for as long as it is on the stack, so that the socket's owner can
// tell whether freeing it now would pull it from under a running call.
class CallInProgress {
  public:
    explicit CallInProgress(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~CallInProgress() { --*count_; }
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;

  private:
    std::shared_ptr<int> count_;
};

}  // namespace korvalen
