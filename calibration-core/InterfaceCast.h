// Casts between the interfaces of calibration objects, which inherit virtually from
// many interfaces. A dynamic_cast there searches the object's whole class hierarchy and
// compares the names of the classes on its way, on every call; a model is made,
// copied and re-calibrated through several such casts per spectrum. In a complete
// object of a given class, an interface it offers lies at the same distance from the
// start of the object every time, so each thread keeps, per pair of interfaces, that
// distance for the few classes it has met, and only a class it has not met runs the
// dynamic_cast.
//
// Only for complete objects: during its construction or destruction an object has the
// class of the constructor that runs, at other distances than a complete object of
// that class.
#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace mivo { namespace calibration {

template <class To, class From>
To* interfaceCast(From* object) {
    static_assert(std::is_polymorphic<From>::value, "interfaceCast needs a polymorphic source");
    static_assert(!std::is_const<From>::value || std::is_const<To>::value, "interfaceCast must keep const");
    if (!object)
        return nullptr;
    struct Known {
        const std::type_info* type;
        std::ptrdiff_t offset;  // below zero: the class does not offer To
    };
    constexpr int kKnown = 8;
    thread_local Known known[kKnown] = {};
    thread_local int nextSlot = 0;
    const std::type_info* const type = &typeid(*object);
    const char* const complete = static_cast<const char*>(dynamic_cast<const void*>(object));
    for (const Known& k : known)
        if (k.type == type)
            return k.offset < 0 ? nullptr : reinterpret_cast<To*>(const_cast<char*>(complete + k.offset));
    To* const cast = dynamic_cast<To*>(object);
    const std::ptrdiff_t offset = cast ? reinterpret_cast<const char*>(cast) - complete : -1;
    // An interface before the start of the complete object cannot be, and is not kept.
    if (!cast || offset >= 0) {
        known[nextSlot] = Known{type, offset};
        nextSlot = (nextSlot + 1) % kKnown;
    }
    return cast;
}

// The same cast of a shared pointer, sharing its ownership; empty where the object does
// not offer To.
template <class To, class From>
boost::shared_ptr<To> interfacePointerCast(const boost::shared_ptr<From>& object) {
    To* const cast = interfaceCast<To>(object.get());
    return cast ? boost::shared_ptr<To>(object, cast) : boost::shared_ptr<To>();
}

}} // namespace mivo::calibration
