// Variant: the dynamically typed value of the system (a field value, a setting, a cell).
// Conversions: Null raises 94 where a value is needed, a text that
// is not a number raises 13, an out-of-range number raises 6, and whole-number conversions round
// halves to the even neighbour (CInt/CLng).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/date_time.h"
#include "platform/money.h"

namespace taliv {

class Variant {
public:
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct Null {
        bool operator==(const Null&) const = default;
    };
    enum class Type { Empty, Null, Boolean, Long, Double, Currency, Date, String };

    Variant() = default;
    Variant(Null) : value_(Null{}) {}
    Variant(bool b) : value_(b) {}
    Variant(int v) : value_(static_cast<int64_t>(v)) {}
    Variant(int64_t v) : value_(v) {}
    Variant(double v) : value_(v) {}
    Variant(Money v) : value_(v) {}
    Variant(DateTime v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}

    static Variant null() { return Variant(Null{}); }

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNumeric() const;  // a number, or a text that reads as one

    // Conversions (CBool, CInt, CLng, CDbl, CCur, CStr, CDate).
    bool toBool() const;
    int16_t toInt16() const;
    int32_t toInt32() const;
    int64_t toInt64() const;
    double toDouble() const;
    Money toMoney() const;
    std::string toText() const;  // UTF-8
    DateTime toDate() const;
    // The text, or "" for Null and Empty (the `value & ""` idiom).
    std::string textOrEmpty() const { return isNull() || isEmpty() ? std::string() : toText(); }

    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    bool operator==(const Variant&) const = default;

private:
    std::variant<Empty, Null, bool, int64_t, double, Money, DateTime, std::string> value_;
};

}  // namespace taliv
