#pragma once
// Counts heap allocations of the whole program, whichever way they are asked for. Include from exactly
// one .cpp of a program (a benchmark, a steady-frame test): it replaces the allocator entry points.
//
// Release builds replace the C library's allocator entry points in this executable (malloc, calloc,
// realloc, reallocarray, aligned_alloc, posix_memalign, memalign, valloc, pvalloc), forwarding to the C
// library's own. The dynamic linker binds every library to them, so the count covers operator new
// (plain and aligned: libstdc++ ends in malloc and aligned_alloc), Bullet's aligned allocator, SDL,
// SQLite, Mesa and the C library's own calls (strdup, fopen...).
//
// Under AddressSanitizer (the test build compiles the benchmarks too) the sanitizer owns the allocator;
// its allocation hook sees every one of those paths instead.
//
// Allocations() counts every thread; ThreadAllocations() only the calling one (a drawn frame's
// rasteriser threads are the GL driver's, not the frame loop's). NewAllocations() counts the C++ ones
// alone (every form of operator new): the engine's own, apart from the C libraries it calls into (the
// GL driver allocates inside a drawn frame's GL calls, on this thread).
#include <atomic>
#include <cstddef>

namespace tether::heap {
inline std::atomic<long long> gAllocations{0};
inline std::atomic<long long> gNewAllocations{0};
inline thread_local long long tThreadAllocations = 0;
inline void CountAllocation() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++tThreadAllocations;
}
inline long long Allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}
inline long long ThreadAllocations() {
    return tThreadAllocations;
}
inline long long NewAllocations() {
    return gNewAllocations.load(std::memory_order_relaxed);
}
}  // namespace tether::heap

// Every replaceable form of operator new, counted, then given to the C allocator (counted again there
// in release builds, as the C library's allocation it is).
#include <cstdlib>
#include <new>

namespace tether::heap {
inline void* NewBlock(std::size_t size, std::size_t alignment) {
    gNewAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
}  // namespace tether::heap

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (void* p = tether::heap::NewBlock(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return tether::heap::NewBlock(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return tether::heap::NewBlock(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = tether::heap::NewBlock(n, std::size_t(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return tether::heap::NewBlock(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return tether::heap::NewBlock(n, std::size_t(a));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

namespace tether::heap {
inline void OnSanitizerMalloc(const volatile void*, size_t) {
    CountAllocation();
}
inline void OnSanitizerFree(const volatile void*) {}
inline const int kHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(&OnSanitizerMalloc, &OnSanitizerFree);
}  // namespace tether::heap

#else
#include <unistd.h>

#include <cerrno>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) noexcept {
    tether::heap::CountAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    tether::heap::CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
    if (size != 0) tether::heap::CountAllocation();
    return __libc_realloc(p, size);
}
void* reallocarray(void* p, size_t count, size_t size) noexcept {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}
void free(void* p) noexcept {
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept {
    tether::heap::CountAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t size) noexcept {
    return memalign(size_t(sysconf(_SC_PAGESIZE)), size);
}
void* pvalloc(size_t size) noexcept {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}
}
#endif
