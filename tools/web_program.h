// A web viewer: one HTML page whose engine (WebAssembly, base64 in one
// script element) carries the document image in its data. pellix reads and
// patches the image there as it does in a program file.
#pragma once

#include <string>
#include <string_view>

#include "document/document_image.h"

namespace pellix {

// The element that holds the engine; its text is the wasm in base64.
inline constexpr std::string_view web_engine_open =
    "<script id=\"pellix-engine\" type=\"application/wasm;base64\">";
inline constexpr std::string_view web_engine_close = "</script>";

std::string base64_encode(std::string_view bytes);
// White space is skipped, as browsers do, so a page whose engine was
// wrapped (as mail does) still reads. False on any other character outside
// the alphabet, or a length that is no whole number of groups.
bool base64_decode(std::string_view text, std::string& bytes);

// Whether a file is a web viewer page: an HTML file holding the engine element.
bool is_web_page(std::string_view file);
// The page's engine, decoded; false with a message when it has none, or one
// that is not base64.
bool web_page_engine(std::string_view page, std::string& wasm, std::string& error);
// The page with its engine replaced by wasm.
std::string with_web_engine(std::string_view page, std::string_view wasm);

// The engine of a web page when file is one, else the file as it is: where
// pellix looks for a viewer's image.
bool viewer_bytes(std::string_view file, std::string& bytes, std::string& error);
// A web viewer of image: the engine page with the image of its engine
// replaced in place, the engine written out unwrapped. False with a message
// when the page has no engine, one that is no WebAssembly module, or not
// exactly one image in it.
bool build_web_page(std::string_view engine_page, const DocumentImage& image, std::string& page,
                    std::string& error);

// Whether file may be the engine of what is built: a viewer program for a
// program, an engine page for a page (web). False with a message saying what
// file is instead and what to do.
bool engine_fits(std::string_view file, bool web, std::string& error);

// Makes the engine page from the template and its parts. The template holds
// each of @STYLE@, @ENGINE_SCRIPT@, @PAGE_SCRIPT@ and @ENGINE@ once; a
// script that would end its element early is refused.
bool make_web_page(std::string_view page_template, std::string_view style,
                   std::string_view engine_script, std::string_view page_script,
                   std::string_view wasm, std::string& page, std::string& error);

}  // namespace pellix
