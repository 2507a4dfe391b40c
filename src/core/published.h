#pragma once

#include <atomic>
#include <deque>

// State that start-up builds and every thread then reads. Each value is built whole and published
// by one store; a published value is never changed or freed, so a reader on any thread sees a
// complete value and references to it never dangle. Only start-up, and tests, publish.
template <class State>
class Published {
public:
    const State& Get() const { return *current_.load(std::memory_order_acquire); }

    void Publish(State state)
    {
        states_.push_back(std::move(state));
        current_.store(&states_.back(), std::memory_order_release);
    }

private:
    std::deque<State> states_{1};  // starts with the empty state
    std::atomic<const State*> current_{&states_.front()};
};
