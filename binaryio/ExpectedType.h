// A value a record must contain at this point: reading into it checks the data
// against the value instead of storing what was found.
#pragma once

namespace mivo { namespace binaryio {

template <class T>
struct expected_type {
    T value;
};

// in >> expect(tag) >> expect(version)
template <class T>
expected_type<T> expect(const T& value) {
    return expected_type<T>{value};
}

}} // namespace mivo::binaryio
