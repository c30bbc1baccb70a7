#pragma once

// The language the program speaks. The texts in texts.cpp are the source (in
// Russian); a catalogue of po/ built into the program translates them.

#include <string>
#include <vector>

namespace sorvane::text {

// The language of the source texts.
inline constexpr char kSourceLanguage[] = "ru";
// The language of a user who asks only for languages without a catalogue.
inline constexpr char kFallbackLanguage[] = "en";

// Switches to the first of `languages` (locale names, most wanted first) that
// is the source language or has a catalogue, trying each as "ll_CC@mod",
// "ll@mod", "ll_CC" and "ll"; to kFallbackLanguage when none is, and to the
// source language when the list is empty (the C locale). Returns the name
// chosen ("en", "pt_BR", "ru").
std::string chooseLanguage(const std::vector<std::string>& languages);

// The language in use: the user's (userLanguages) unless chooseLanguage
// picked another.
std::string currentLanguage();

// The text in the language in use: its translation, or `source` itself when
// the catalogue has none.
const char* tr(const char* source);

// The form of a counted text for `n` in the language in use, as its
// catalogue's plural rule chooses it; without a catalogue entry, `singular`
// for 1 and `plural` for any other count. The source language has a
// catalogue of its own for this: its three forms do not fit a singular and a
// plural.
const char* trPlural(const char* singular, const char* plural, unsigned long n);

} // namespace sorvane::text
