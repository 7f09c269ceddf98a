#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

namespace engine {

// Intrusive reference count. Objects start with a count of 1 held by their
// creator; RefPtr adopts or retains, release() deletes at zero.
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++m_refCount; }
    void release()
    {
        assert(m_refCount > 0 && "release() on an object that is already gone");
        if (--m_refCount == 0)
            delete this;
    }
    uint32_t getReferenceCount() const { return m_refCount; }

private:
    uint32_t m_refCount = 1;
};

// Owning smart pointer for Ref objects.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Retains: the pointer shares ownership with whoever holds p already.
    RefPtr(T* p) : m_ptr(p)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.m_ptr) {}
    RefPtr(RefPtr&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get()))
    {
    }
    ~RefPtr()
    {
        if (m_ptr)
            m_ptr->release();
    }
    RefPtr& operator=(const RefPtr& o)
    {
        RefPtr(o).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept
    {
        RefPtr(std::move(o)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* p)
    {
        RefPtr(p).swap(*this);
        return *this;
    }

    // Takes over a count the caller already holds (a fresh `new T`).
    static RefPtr adopt(T* p)
    {
        RefPtr r;
        r.m_ptr = p;
        return r;
    }

    void swap(RefPtr& o) noexcept { std::swap(m_ptr, o.m_ptr); }
    void reset() { RefPtr().swap(*this); }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator==(const RefPtr& o) const { return m_ptr == o.m_ptr; }
    bool operator==(const T* p) const { return m_ptr == p; }

private:
    T* m_ptr = nullptr;
};

template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args)
{
    return RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace engine
