#pragma once

#include "processor/vst3/Vst3Sdk.h"

#include <atomic>

/** The reference counting of a VST3 object implementing the given interfaces: it is born with one
    reference, which its maker holds, and deletes itself when the last is released. addRef and
    release may be called on any thread.
*/
template <typename... Interfaces>
class Vst3Object : public Interfaces...
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return ++refCount;
    }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return remaining;
    }

protected:
    Vst3Object() = default;
    virtual ~Vst3Object() = default;

    /** Answers a queryInterface with one of this object's own interfaces, adding the reference
        the caller is given. */
    template <typename Interface>
    Steinberg::tresult giveInterface (Interface* implementation, void** obj)
    {
        addRef();
        *obj = implementation;
        return Steinberg::kResultOk;
    }

private:
    std::atomic<Steinberg::uint32> refCount { 1 };
};

/** Whether a queried interface id is the given interface's. */
template <typename Interface>
bool iidIs (const Steinberg::TUID iid) noexcept
{
    return Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid);
}

/** The object's interface, with a reference of its own; null when the object is null or lacks it.
    Any thread the object allows.
*/
template <typename Interface>
Steinberg::IPtr<Interface> queryFrom (Steinberg::FUnknown* object)
{
    Interface* result = nullptr;

    if (object == nullptr
        || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return {};

    return Steinberg::owned (result);
}
