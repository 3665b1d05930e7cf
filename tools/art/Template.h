#pragma once
// Fills the @name@ places of an SVG template with values, and reads the named variants that a
// template lists about itself (a button's up, pressed, rollover and disabled looks).

#include <map>
#include <optional>
#include <string>

using TValues = std::map<std::string, std::string>;

// Every @name@ replaced by its value; "@@" stands for one '@'. Empty, with `error` set, when a
// name has no value or an '@' is not closed.
std::optional<std::string> FillTemplate(const std::string& text, const TValues& values, std::string& error);

// The values of `variant` from the template's block
//   <!-- variants
//   up: top=#3fb5b0 bottom=#1f7f86
//   pressed: top=#2a8f8c bottom=#17666c
//   -->
// Empty, with `error` set, when the block or the variant is missing or a value is malformed.
std::optional<TValues> TemplateVariant(const std::string& text, const std::string& variant, std::string& error);
