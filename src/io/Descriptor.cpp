/*
 * Closes a descriptor at most once however it is handed on: each move and each close leaves the
 * source with a null file system and -1, which means none held.
 */
#include "io/Descriptor.h"

#include <utility>

#include "io/FileSystem.h"

Descriptor::~Descriptor() {
    close();
}

Descriptor::Descriptor(Descriptor&& other) noexcept
    : fileSystem(std::exchange(other.fileSystem, nullptr)),
      descriptor(std::exchange(other.descriptor, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this test, a self-move would close the descriptor it should keep.
    if (this != &other) {
        close();
        fileSystem = std::exchange(other.fileSystem, nullptr);
        descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
}

FileStatus Descriptor::close() {
    if (descriptor < 0) {
        return {};
    }
    const int fd = std::exchange(descriptor, -1);
    return std::exchange(fileSystem, nullptr)->close(fd);
}
