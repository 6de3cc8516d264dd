// A last-in, first-out stack of object pointers. The engine keeps its
// run-parameter stores and block contexts on such stacks; an owning stack
// frees whatever is still on it when it goes, so an aborted run leaks nothing.
#pragma once

#include "platform/QSException.h"

#include <cstddef>
#include <vector>

namespace qs {

template <typename T>
class TStack {
public:
    /// ownsObjects: the stack deletes the objects it still holds when destroyed.
    explicit TStack(bool ownsObjects) : ownsObjects_(ownsObjects) {}
    ~TStack() { Clear(); }
    TStack(const TStack&) = delete;
    TStack& operator=(const TStack&) = delete;

    /// An empty entry could not be told apart from "nothing left", so it is refused.
    void Push(T* item) {
        if (!item)
            throw QSException("No empty data allowed");
        items_.push_back(item);
    }

    /// Takes the top entry off; the caller owns it from now on.
    T* Pop() {
        T* top = Peek();
        items_.pop_back();
        return top;
    }

    /// The top entry, left on the stack.
    T* Peek() const {
        if (items_.empty())
            throw QSException("Stack is empty");
        return items_.back();
    }

    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    bool OwnsObjects() const { return ownsObjects_; }

    /// Drops every entry, deleting them when the stack owns its objects.
    void Clear() {
        if (ownsObjects_)
            for (T* item : items_) delete item;
        items_.clear();
    }

private:
    std::vector<T*> items_;
    bool ownsObjects_;
};

}  // namespace qs
