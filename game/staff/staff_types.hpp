#pragma once
// The staff directory's two enumerations. They live in the root namespace, as scene files
// and log lines name them; both are scoped because both have an OTHER.
#include <cstdint>
#include <string_view>

enum class Gender : int32_t { MALE = 0, FEMALE = 1, OTHER = 2 };

// Kinds of employee; declared for the directory, not used by any operation.
enum class EmployeeType : int32_t { DEVELOPER = 0, DESIGNER = 1, ASO = 2, CG = 3, OTHER = 4 };

// The enumerator's own name ("MALE", "FEMALE", "OTHER"), as the log writes it.
constexpr std::string_view GenderName(Gender g) {
    switch (g) {
        case Gender::MALE: return "MALE";
        case Gender::FEMALE: return "FEMALE";
        case Gender::OTHER: return "OTHER";
    }
    return "OTHER";
}
