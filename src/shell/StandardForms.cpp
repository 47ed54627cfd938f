#include "shell/StandardForms.h"

#include <cstddef>

#include "platform/Error.h"
#include "platform/Text.h"

namespace cv {

extern const unsigned char kStandardFormsData[];
extern const size_t kStandardFormsDataSize;

std::string StandardFormsTemplate() {
  return std::string(reinterpret_cast<const char*>(kStandardFormsData), kStandardFormsDataSize);
}

namespace {

// Hides the object `name` of the form `form` by rewriting the first property line of its
// block, which the template writes as "Tag = 3" for exactly these optional controls.
void Hide(std::string& text, const std::string& form, const std::string& name) {
  const size_t formAt = text.find("object " + form + ": ");
  if (formAt == std::string::npos) throw Error::Format(CV_TR_NOOP("Error", "the standard forms have no %1"), {form});
  const size_t objectAt = text.find("object " + name + ": ", formAt);
  const size_t lineEnd = objectAt == std::string::npos ? objectAt : text.find('\n', objectAt);
  if (lineEnd == std::string::npos) throw Error::Format(CV_TR_NOOP("Error", "the standard forms have no %1"), {name});
  const size_t tagAt = lineEnd + 1;
  const size_t tagEnd = text.find('\n', tagAt);
  if (tagEnd == std::string::npos || Trim(std::string_view(text).substr(tagAt, tagEnd - tagAt)) != "Tag = 3")
    throw Error::Format(CV_TR_NOOP("Error", "the standard forms' %1 does not start with its Tag"), {name});
  text[text.find('3', tagAt)] = '2';  // bit 0 clear: hidden when the window is shown
}

}  // namespace

std::string StandardForms(const std::string& publisher, const std::string& website) {
  std::string text = StandardFormsTemplate();
  const bool hasPublisher = !Trim(publisher).empty();
  const bool hasWebsite = !Trim(website).empty();
  if (!hasPublisher) Hide(text, "AboutWindow", "lbPublisher");
  if (!hasWebsite) Hide(text, "AboutWindow", "lbWebsite");
  if (!hasPublisher && !hasWebsite) Hide(text, "MainWindow", "btAbout");
  return text;
}

}  // namespace cv
