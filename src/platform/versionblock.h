#pragma once

// Writer of a version-information block (the VS_VERSIONINFO layout: little-endian, UTF-16 keys and
// texts, every child on a 32-bit boundary). The build embeds one in each executable at compile
// time, and the tests make their fixture files with it, so it works in constant expressions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace versionblock {

struct Entry {
    std::u16string_view key;
    std::u16string_view value;
};

// One string table, keyed by language and code page in eight hex digits ("040904E4").
struct StringTable {
    std::u16string_view key;
    std::span<const Entry> entries;
};

struct Contents {
    std::uint32_t fileVersionMS = 0;  // major << 16 | minor
    std::uint32_t fileVersionLS = 0;  // release << 16 | build
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::span<const StringTable> stringTables;  // none: no "StringFileInfo"
    std::span<const std::uint32_t>
        translations;  // code page << 16 | language; none: no "VarFileInfo"
};

namespace detail {

class Writer {
public:
    constexpr explicit Writer(unsigned char* out) : out_(out) {}

    constexpr std::size_t size() const { return pos_; }

    constexpr void Word(std::uint16_t v)
    {
        Byte(v & 0xFF);
        Byte(v >> 8);
    }
    constexpr void DWord(std::uint32_t v)
    {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    constexpr void Text(std::u16string_view text)
    {
        for (const char16_t c : text)
            Word(c);
        Word(0);
    }

    // Opens a child on the next 32-bit boundary; its length is filled in by End.
    constexpr std::size_t Begin(std::u16string_view key, std::uint16_t valueLength,
                                std::uint16_t type)
    {
        Align();
        const std::size_t start = pos_;
        Word(0);
        Word(valueLength);
        Word(type);
        Text(key);
        Align();
        return start;
    }
    constexpr void End(std::size_t start)
    {
        if (out_) {
            const std::size_t length = pos_ - start;
            out_[start] = length & 0xFF;
            out_[start + 1] = (length >> 8) & 0xFF;
        }
    }

private:
    constexpr void Byte(unsigned v)
    {
        if (out_)
            out_[pos_] = static_cast<unsigned char>(v);
        ++pos_;
    }
    constexpr void Align()
    {
        while (pos_ % 4 != 0)
            Byte(0);
    }

    unsigned char* out_;
    std::size_t pos_ = 0;
};

}  // namespace detail

// Writes the block to `out` when it is not null; returns its size in bytes either way.
constexpr std::size_t Write(const Contents& contents, unsigned char* out)
{
    constexpr std::uint16_t kBinary = 0;
    constexpr std::uint16_t kText = 1;
    detail::Writer w(out);

    const std::size_t root = w.Begin(u"VS_VERSION_INFO", 52, kBinary);
    w.DWord(0xFEEF04BD);  // signature
    w.DWord(0x00010000);  // structure version 1.0
    w.DWord(contents.fileVersionMS);
    w.DWord(contents.fileVersionLS);
    w.DWord(contents.productVersionMS);
    w.DWord(contents.productVersionLS);
    w.DWord(0x3F);  // flags mask
    w.DWord(0);     // flags
    w.DWord(0);     // operating system: none of the listed ones
    w.DWord(1);     // file type: application
    w.DWord(0);     // subtype
    w.DWord(0);     // date, high
    w.DWord(0);     // date, low

    if (!contents.stringTables.empty()) {
        const std::size_t info = w.Begin(u"StringFileInfo", 0, kText);
        for (const StringTable& table : contents.stringTables) {
            const std::size_t start = w.Begin(table.key, 0, kText);
            for (const Entry& entry : table.entries) {
                // The value length counts characters, the terminating zero included.
                const std::size_t string =
                    w.Begin(entry.key, static_cast<std::uint16_t>(entry.value.size() + 1), kText);
                w.Text(entry.value);
                w.End(string);
            }
            w.End(start);
        }
        w.End(info);
    }

    if (!contents.translations.empty()) {
        const std::size_t info = w.Begin(u"VarFileInfo", 0, kText);
        const std::size_t var = w.Begin(
            u"Translation", static_cast<std::uint16_t>(4 * contents.translations.size()), kBinary);
        for (const std::uint32_t translation : contents.translations)
            w.DWord(translation);
        w.End(var);
        w.End(info);
    }

    w.End(root);
    return w.size();
}

// The block as a constant: `Size` is Write(contents, nullptr).
template <std::size_t Size>
constexpr std::array<unsigned char, Size> Bytes(const Contents& contents)
{
    std::array<unsigned char, Size> bytes{};
    Write(contents, bytes.data());
    return bytes;
}

}  // namespace versionblock
