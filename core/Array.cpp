// Stack, the linked stack of integers, and the growth failure of Array.
#include "core/Array.h"

#include <cstdio>

// Ends the process when an Array cannot grow, and implements Stack as heap nodes linked from the
// newest value down, with count kept in step by push and pop.
void arrayGrowthFailed(uint64_t elements, size_t elementSize)
{
    fprintf(stderr,
            "Array: cannot grow to %llu elements of %zu bytes (out of memory or beyond the "
            "32-bit element count); stopping.\n",
            static_cast<unsigned long long>(elements), elementSize);
    abort();
}

Stack::Stack() : count(0), top(nullptr) {}

Stack::~Stack()
{
    while (top) {
        // The link is read first because it lives in the node being deleted.
        Node *below = top->next;
        delete top;
        top = below;
    }
}

void Stack::push(int32_t value)
{
    top = new Node{value, top};
    ++count;
}

int32_t Stack::pop()
{
    Node *node = top;
    int32_t value = node->value;
    top = node->next;
    delete node;
    --count;
    return value;
}
