#pragma once

// Qt is not built with ThreadSanitizer, so it cannot see the lock with which Qt's event queue
// hands a posted event from another thread to the user-interface thread; the queue's own memory
// (copied with memmove, which it does see) then reads as a race. While one of these is alive,
// the calling thread's memory accesses inside Qt's posting are not recorded. Nothing in other
// builds.

#if defined(__SANITIZE_THREAD__)
#define ZARVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZARVIK_THREAD_SANITIZER 1
#endif
#endif

#ifdef ZARVIK_THREAD_SANITIZER
extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

class TUnseenByThreadSanitizer {
public:
    TUnseenByThreadSanitizer() {
#ifdef ZARVIK_THREAD_SANITIZER
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    }
    ~TUnseenByThreadSanitizer() {
#ifdef ZARVIK_THREAD_SANITIZER
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    }
    TUnseenByThreadSanitizer(const TUnseenByThreadSanitizer&) = delete;
    TUnseenByThreadSanitizer& operator=(const TUnseenByThreadSanitizer&) = delete;
};
