// Array and Stack: the containers every list of the program is built from.
// Array holds plain records (copied byte for byte) or pointers; it grows to 32
// elements, then doubles, and never shrinks. Stack is a linked stack of ints.
#pragma once

#include <cstdint>

template <typename E>
class Array {
public:
    Array();
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    ~Array();

    // Appends a copy of element and returns its index. When the heap cannot
    // provide the larger storage the program stops with a message: the array
    // is never left pointing at freed or missing storage.
    unsigned add(const E &element);

    // Removes one element keeping the order of the rest; out of range does nothing.
    void removeAt(unsigned index);

    void reset() { count = 0; }

    E &operator[](unsigned index) { return data[index]; }
    const E &operator[](unsigned index) const { return data[index]; }
    unsigned getCount() const { return count; }
    unsigned getCapacity() const { return capacity; }
    E *getData() { return data; }
    const E *getData() const { return data; }

private:
    uint32_t capacity;
    uint32_t count;
    E *data;
};

class Stack {
public:
    Stack();
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;
    ~Stack();

    void push(int32_t value);
    int32_t pop(); // the stack must not be empty: test getCount() first
    int32_t getCount() const { return count; }

private:
    struct Node {
        int32_t value;
        Node *next;
    };
    int32_t count;
    Node *top;
};

#include "core/detail/ArrayImpl.h"
