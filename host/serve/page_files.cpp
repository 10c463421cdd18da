/*
 * Maps a request path to one of five built-in page files with its content type; "/" and
 * "/index.html" give the same HTML, and any other path gives null.
 */
#include "page_files.h"

#include <array>

namespace host::serve {

// Generated at configure time from host/serve/page/.
extern const std::string_view kIndexHtml, kPanelJs, kEditorJs, kPanelCss;

const PageFile* find_page_file(std::string_view path) {
  static const std::array<PageFile, 5> files = {{
      {"/", "text/html; charset=utf-8", kIndexHtml},
      {"/index.html", "text/html; charset=utf-8", kIndexHtml},
      {"/panel.js", "text/javascript; charset=utf-8", kPanelJs},
      {"/editor.js", "text/javascript; charset=utf-8", kEditorJs},
      {"/panel.css", "text/css; charset=utf-8", kPanelCss},
  }};
  // Paths must match exactly, so one with a query string or a trailing slash finds nothing.
  for (const PageFile& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

}  // namespace host::serve
