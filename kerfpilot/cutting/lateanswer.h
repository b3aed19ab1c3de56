#pragma once
// An answer asked of something slow (the printing system, which may take a second or two, or not
// answer at all) on a thread of its own, so that no window waits for it: the window looks for the
// answer now and then, and may go before it comes; the thread then ends by itself. The question
// must hold everything it needs by value.

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

template <typename Answer>
class LateAnswer {
public:
    template <typename Question>
    explicit LateAnswer(Question question) : state_(std::make_shared<State>()) {
        std::thread([state = state_, question = std::move(question)]() mutable {
            Answer answer = question();
            const std::lock_guard lock(state->mutex);
            state->answer = std::move(answer);
        }).detach();
    }

    // The answer once it has come; none before.
    std::optional<Answer> Take() {
        const std::lock_guard lock(state_->mutex);
        return std::exchange(state_->answer, std::nullopt);
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<Answer> answer;
    };
    std::shared_ptr<State> state_;
};
