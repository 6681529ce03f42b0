/*
 * Hands integer commands to a worker thread and manages the lifetime of the records involved. A
 * command is pushed under the record's lock and the event set after it; the worker pops under the
 * same lock and sleeps on the event only after finding the queue empty. Records and the hub are
 * counted by reference: each record holds the hub until its own destructor runs, so the hub
 * outlasts its records.
 */
#include "support/tutils/threads/ThreadData.h"

#include <cstring>
#include <new>

#include "support/Memory.h"
#include "support/containers/Ownership.h"
#include "support/errors/Exceptions.h"

namespace TUtils {

CommandQueue::~CommandQueue() {
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        heapFree(blocks_);
        blocks_ = next;
    }
}

bool CommandQueue::addBlock() {
    Block* block = static_cast<Block*>(heapAllocate(sizeof(Block)));
    if (block == nullptr) return false;
    block->next = blocks_;
    blocks_ = block;
    // Each node goes on the front of the free list, so the block's last node is handed out first.
    for (Node& node : block->nodes) {
        node.next = free_;
        free_ = &node;
    }
    return true;
}

bool CommandQueue::reserve() { return free_ != nullptr || addBlock(); }

void CommandQueue::push(int32_t command) {
    if (!reserve()) throw ExceptionMsg("[_SequenceBlock] Could not allocate memory");
    Node* node = free_;
    free_ = node->next;
    node->next = nullptr;
    node->command = command;
    if (tail_ != nullptr)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
}

bool CommandQueue::pop(int32_t& command) {
    Node* node = head_;
    if (node == nullptr) return false;
    head_ = node->next;
    // Without this, the next push would link its node behind one already back on the free list,
    // and head_ would stay null.
    if (head_ == nullptr) tail_ = nullptr;
    command = node->command;
    node->next = free_;
    free_ = node;
    return true;
}

WorkerHub* WorkerHub::create() {
    void* memory = heapAllocate(sizeof(WorkerHub));
    if (memory == nullptr) return nullptr;
    WorkerHub* hub = new (memory) WorkerHub;
    if (!hub->slot.allocate().ok()) {
        hub->releaseReference();
        return nullptr;
    }
    return hub;
}

void WorkerHub::addReference() { references.fetch_add(1); }

void WorkerHub::releaseReference() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (references.fetch_sub(1) != 1) return;
    this->~WorkerHub();
    heapFree(this);
}

ThreadData* ThreadData::create(WorkerHub* hub) {
    void* memory = alignedAlloc(sizeof(ThreadData));
    if (memory == nullptr) return nullptr;
    ThreadData* record = new (memory) ThreadData;
    record->hub = hub;
    hub->addReference();
    // The first block now, so that a start never fails halfway for want of a queue node.
    if (!record->commands.reserve()) {
        // Destroys the record, which also gives back the hub reference taken above.
        record->releaseReference();
        return nullptr;
    }
    return record;
}

ThreadData::~ThreadData() {
    if (hub != nullptr) hub->releaseReference();
}

void ThreadData::addReference() { references.fetch_add(1); }

void ThreadData::releaseReference() {
    if (references.fetch_sub(1) != 1) return;
    this->~ThreadData();
    alignedFree(this);
}

void ThreadData::queueCommand(int32_t command) {
    {
        ScopedCriticalSection lock(&commandLock);
        commands.push(command);
    }
    event.set();
}

int32_t ThreadData::takeCommand() {
    for (;;) {
        {
            ScopedCriticalSection lock(&commandLock);
            int32_t command = 0;
            if (commands.pop(command)) return command;
            // A set left over from a command already taken must not wake the wait below.
            event.reset();
        }
        // The reset ran under the lock with the queue empty, so a later push sets the event after
        // it and the wake is not lost. A late set for a command already taken just causes another
        // pass.
        event.wait();
    }
}

void ThreadData::rememberProcedureName(const char* name) {
    ScopedCriticalSection lock(&commandLock);
    if (name == nullptr) {
        procedureName[0] = '\0';
        return;
    }
    // At most 255 bytes are kept. If a two-byte character sits at bytes 254 and 255, name[255] is
    // a continuation byte, so length drops to 254 and the whole character is left out.
    size_t length = strnlen(name, kNameSize - 1);
    // A cut name ends on a character boundary.
    if (name[length] != '\0')
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    std::memcpy(procedureName, name, length);
    procedureName[length] = '\0';
}

void ThreadData::copyProcedureName(char* buffer) {
    ScopedCriticalSection lock(&commandLock);
    std::memcpy(buffer, procedureName, kNameSize);
}

}  // namespace TUtils
