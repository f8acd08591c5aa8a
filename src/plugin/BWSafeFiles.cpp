#include "plugin/BWSafeFiles.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace BWSafeFiles
{
namespace
{
std::mutex& seamLock()
{
    static std::mutex m;
    return m;
}

std::function<bool (const juce::File&)>& seam()
{
    static std::function<bool (const juce::File&)> f;
    return f;
}

bool seamSaysFail (const juce::File& target)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    return seam() && seam() (target);
}
} // namespace

juce::String readTextCapped (const juce::File& file, juce::int64 maxBytes, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;

    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    if (in.getTotalLength() > maxBytes)
    {
        if (tooLarge != nullptr)
            *tooLarge = true;
        return {};
    }

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);

    // The file may have grown since its length was taken.
    if ((juce::int64) data.getSize() > maxBytes)
    {
        if (tooLarge != nullptr)
            *tooLarge = true;
        return {};
    }

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

bool hasDocumentType (juce::StringRef text)
{
    // "<!" followed by "doctype" in any letter case. Scanned as bytes (documents run to a
    // megabyte): in UTF-8 no byte of a longer character equals an ASCII one.
    static constexpr char keyword[] = "DOCTYPE";
    const char* p = text.text.getAddress();

    while ((p = std::strchr (p, '<')) != nullptr)
    {
        ++p;

        if (*p != '!')
            continue;

        bool matches = true;

        for (int k = 0; k < 7 && matches; ++k)
            matches = p[1 + k] != 0 && (p[1 + k] & ~0x20) == keyword[k];

        if (matches)
            return true;
    }

    return false;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::int64 maxBytes)
{
    if ((juce::int64) text.getNumBytesAsUTF8() > maxBytes)
        return nullptr;

    if (hasDocumentType (text))
        return nullptr;

    auto xml = juce::parseXML (text);

    // The parser takes a text that ends inside the root's opening tag as a whole document
    // (the attributes so far, no children): a file or chunk cut short there would be half
    // applied.
    if (xml != nullptr)
    {
        const auto end = text.trimEnd();

        if (! end.endsWith ("/>") && ! end.endsWithIgnoreCase ("</" + xml->getTagName() + ">"))
            return nullptr;
    }

    return xml;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size, juce::int64 maxBytes)
{
    if (data == nullptr || size == 0 || (juce::int64) size > maxBytes)
        return nullptr;

    return parseXmlSafely (juce::String::createStringFromData (data, (int) size), maxBytes);
}

std::unique_ptr<juce::XmlElement> parseOuterElementSafely (const void* data, size_t size, juce::int64 maxBytes)
{
    if (data == nullptr || size == 0 || (juce::int64) size > maxBytes)
        return nullptr;

    const auto text = juce::String::createStringFromData (data, (int) size);

    if (hasDocumentType (text))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (true);
}

bool writeFileAtomically (const juce::File& target, const Writer& write)
{
    if (target == juce::File() || target.isDirectory() || ! write)
        return false;

    if (target.getParentDirectory().createDirectory().failed())
        return false;

    // The temporary file is removed by its destructor when it was not moved into place.
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return false;

        if (! write (out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (seamSaysFail (target))
        return false;

    // rename(2) replaces a link at the target itself, not the file it points to.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                        target.getFullPathName().toRawUTF8()) == 0;
}

bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document,
                         const juce::XmlElement::TextFormat& format)
{
    return writeFileAtomically (target, [&] (juce::OutputStream& out)
    {
        document.writeTo (out, format);
        return true;
    });
}

void setWriteFailureForTests (std::function<bool (const juce::File&)> shouldFail)
{
    const std::lock_guard<std::mutex> lock (seamLock());
    seam() = std::move (shouldFail);
}
} // namespace BWSafeFiles
