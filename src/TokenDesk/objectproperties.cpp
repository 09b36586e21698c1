#include "src/TokenDesk/objectproperties.h"

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "src/TokenDesk/signaturealgorithms.h"

#include <cstdio>
#include <exception>
#include <new>
#include <vector>

namespace {

CString NumberText(const char *format, std::uint32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(number));
    return CString(QLatin1String(text));
}

// "0x%08x" wants an unsigned int; "%lu" an unsigned long.
CString HexNumberText(std::uint32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned int>(number));
    return CString(QLatin1String(text));
}

}  // namespace

ObjectProperties::ObjectProperties()
    : m_caption(EmptyCString()), m_value(EmptyCString()), m_summary(EmptyCString())
{
}

ObjectProperties::~ObjectProperties()
{
    m_children.DeleteAll();
}

ObjectProperties *ObjectProperties::GetChild(int index) const
{
    if (index < 0)
        return nullptr;
    ListPosition pos = m_children.FindIndex(index);
    return pos != nullptr ? m_children.GetAt(pos) : nullptr;
}

ObjectProperties *ObjectProperties::FindChild(const CString &caption) const
{
    for (ListPosition pos = m_children.GetHeadPosition(); pos != nullptr;) {
        ObjectProperties *child = m_children.GetNext(pos);
        if (child->m_caption == caption)
            return child;
    }
    return nullptr;
}

const CString &ObjectProperties::GetShownValue(bool childrenVisible) const
{
    if (m_hasSummary && !m_summary.isEmpty() && (!childrenVisible || m_children.IsEmpty()))
        return m_summary;
    return m_value;
}

void ObjectProperties::SetCaption(const CString &caption)
{
    m_caption = caption.isNull() ? EmptyCString() : caption;
}

void ObjectProperties::SetValue(const CString &value, const CString &summary)
{
    m_value = value.isNull() ? EmptyCString() : value;
    if (summary.isNull()) {
        m_summary = EmptyCString();
        m_hasSummary = false;
    } else {
        m_summary = summary;
        m_hasSummary = true;
    }
}

void ObjectProperties::SetSummary(const CString &summary)
{
    m_summary = summary.isNull() ? EmptyCString() : summary;
    m_hasSummary = true;
}

void ObjectProperties::SetExpandedValue(const CString &value)
{
    m_summary = m_value;
    m_hasSummary = true;
    m_value = value.isNull() ? EmptyCString() : value;
}

void ObjectProperties::Set(const CString &caption, const CString &value, const CString &summary)
{
    SetCaption(caption);
    SetValue(value, summary);
}

bool ObjectProperties::Append(ObjectProperties *child)
{
    try {
        if (m_children.AddTail(child) == nullptr)
            return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    child->m_parent = this;
    return true;
}

void ObjectProperties::Detach(ObjectProperties *child)
{
    ListPosition pos = m_children.Find(child);
    if (pos != nullptr)
        m_children.RemoveAt(pos);
}

ObjectProperties *ObjectProperties::AddChild(const CString &caption, const CString &value,
                                             const CString &summary)
{
    if (caption.isNull())
        return nullptr;
    auto *row = new (std::nothrow) ObjectProperties();
    if (row == nullptr)
        return nullptr;
    if (!Append(row)) {
        delete row;
        return nullptr;
    }
    row->m_caption = caption;
    row->SetValue(value, summary);
    return row;
}

int ObjectProperties::SetChildValue(const CString &caption, const CString &value, const CString &summary)
{
    if (caption.isNull())
        return 0;
    ObjectProperties *child = FindChild(caption);
    if (child == nullptr)
        return 0;
    child->SetValue(value, summary);
    return 1;
}

// The copy is built apart from the tree, so that copying a node into its
// own subtree cannot feed on itself.
ObjectProperties *ObjectProperties::DetachedCopy(const ObjectProperties &source)
{
    auto *copy = new (std::nothrow) ObjectProperties();
    if (copy == nullptr)
        return nullptr;
    copy->m_caption = source.m_caption;
    copy->m_value = source.m_value;
    copy->m_summary = source.m_summary;
    copy->m_hasSummary = source.m_hasSummary;
    for (ListPosition pos = source.m_children.GetHeadPosition(); pos != nullptr;) {
        ObjectProperties *child = DetachedCopy(*source.m_children.GetNext(pos));
        if (child == nullptr || !copy->Append(child)) {
            delete child;
            break;
        }
    }
    return copy;
}

ObjectProperties *ObjectProperties::AddCopy(const ObjectProperties &source)
{
    ObjectProperties *copy = DetachedCopy(source);
    if (copy == nullptr)
        return nullptr;
    if (!Append(copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int ObjectProperties::RemoveChild(ObjectProperties *child)
{
    ListPosition pos = child != nullptr ? m_children.Find(child) : nullptr;
    if (pos == nullptr)
        return 0;
    m_children.DeleteAt(pos);
    return 1;
}

bool ObjectProperties::Contains(const ObjectProperties *node) const
{
    for (; node != nullptr; node = node->m_parent)
        if (node == this)
            return true;
    return false;
}

int ObjectProperties::MoveTo(ObjectProperties *newParent)
{
    if (newParent == nullptr || m_parent == nullptr || Contains(newParent))
        return 0;
    ObjectProperties *oldParent = m_parent;
    ListPosition pos = oldParent->m_children.Find(this);
    if (pos == nullptr)
        return 0;
    try {
        if (newParent->m_children.AddTail(this) == nullptr)
            return 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    oldParent->m_children.RemoveAt(pos);
    m_parent = newParent;
    return 1;
}

void ObjectProperties::MoveChildrenTo(ObjectProperties *destination, bool clearFirst)
{
    if (destination == nullptr || destination == this)
        return;
    if (clearFirst)
        destination->DeleteChildren();
    for (ListPosition pos = m_children.GetHeadPosition(); pos != nullptr;) {
        ListPosition at = pos;
        ObjectProperties *child = m_children.GetNext(pos);
        if (child->Contains(destination))
            continue;
        if (!destination->Append(child))
            return;
        m_children.RemoveAt(at);
    }
}

void ObjectProperties::CopyChildrenTo(ObjectProperties *destination, bool clearFirst)
{
    if (destination == nullptr || destination == this)
        return;
    if (clearFirst)
        destination->DeleteChildren();
    // Copies first, appended afterwards: the destination may lie below.
    std::vector<ObjectProperties *> copies;
    for (ListPosition pos = m_children.GetHeadPosition(); pos != nullptr;) {
        ObjectProperties *child = m_children.GetNext(pos);
        if (child == destination)
            continue;
        ObjectProperties *copy = DetachedCopy(*child);
        if (copy == nullptr)
            break;
        copies.push_back(copy);
    }
    std::size_t i = 0;
    for (; i < copies.size() && destination->Append(copies[i]); ++i) {
    }
    for (; i < copies.size(); ++i)
        delete copies[i];
}

void ObjectProperties::DeleteChildren()
{
    m_children.DeleteAll();
}

void ObjectProperties::Clear()
{
    DeleteChildren();
    m_caption = EmptyCString();
    m_value = EmptyCString();
    m_summary = EmptyCString();
    m_hasSummary = false;
}

ObjectProperties *ObjectProperties::AddNumberRow(const CString &caption, std::uint32_t number, int mode)
{
    if (mode == 1 || (mode == 0 && number < 0xFFFFFFu))
        return AddChild(caption, NumberText("%lu", number));
    return AddChild(caption, HexNumberText(number));
}

ObjectProperties *ObjectProperties::AddIntegerBytesRow(const CString &caption, const void *bytes,
                                                       std::size_t length, int mode)
{
    if (bytes == nullptr || length == 0)
        return AddChild(caption, CString::fromUtf8("<pusty ciąg>"));
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    while (length > 0 && *p == 0) {
        ++p;
        --length;
    }
    if (length > 4)
        return AddHexRow(caption, p, length);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < length; ++i)
        v = (v << 8) | p[i];
    if (mode == 1 || (mode == 0 && length <= 3))
        return AddChild(caption, NumberText("%lu", v));
    return AddChild(caption, HexNumberText(v));
}

ObjectProperties *ObjectProperties::AddIntegerRow(const CString &caption, ASNinteger &value, int mode)
{
    return AddIntegerBytesRow(caption, value.valueData(), value.length > 0 ? value.length : 0, mode);
}

ObjectProperties *ObjectProperties::AddHexRow(const CString &caption, const void *bytes, std::size_t length)
{
    return AddChild(caption, BytesToHexCString(bytes, length));
}

ObjectProperties *ObjectProperties::AddBitStringRow(const CString &caption, ASNbitstr &value)
{
    const std::uint8_t *octets = value.length > 1 ? value.octets() : nullptr;
    if (octets == nullptr)
        return AddHexRow(caption, nullptr, 0);
    return AddHexRow(caption, octets + 1, static_cast<std::size_t>(value.length - 1));
}

ObjectProperties *ObjectProperties::AddOctetStringRow(const CString &caption, ASNoctstr &value)
{
    return AddHexRow(caption, value.valueData(), value.length > 0 ? value.length : 0);
}

CString DerHexCString(ASNobject &value)
{
    std::vector<std::uint8_t> der;
    try {
        if (value.encode(der) <= 0)
            der.clear();
    } catch (const std::exception &) {
        der.clear();
    }
    return BytesToHexCString(der.data(), der.size());
}

ObjectProperties *ObjectProperties::AddDerRow(const CString &caption, ASNobject &value)
{
    return AddChild(caption, DerHexCString(value));
}

ObjectProperties *ObjectProperties::AddContentHexRow(const CString &caption, ASNobject &value)
{
    ASNany any;
    try {
        std::vector<std::uint8_t> der;
        if (value.encode(der) <= 0 || any.readFrom(der, ASN_FLAG_COPY) <= 0)
            return nullptr;
    } catch (const std::exception &) {
        return nullptr;
    }
    return AddHexRow(caption, any.contentData(), any.contentLen > 0 ? any.contentLen : 0);
}

ObjectProperties *ObjectProperties::AddAlgorithmNameRow(const CString &caption, int algorithm)
{
    const char *name = GetSignatureAlgorithmName(algorithm);
    return AddChild(caption, CString::fromUtf8(name != nullptr ? name : "<nieznany algorytm>"));
}

namespace {

void DumpRows(const ObjectProperties &node, int depth, std::string &out)
{
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const ObjectProperties *row = node.GetChild(i);
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += row->GetCaption().toStdString();
        out += " = ";
        out += row->GetValue().toStdString();
        if (row->HasSummary()) {
            out += " [";
            out += row->GetSummary().toStdString();
            out += "]";
        }
        out += '\n';
        DumpRows(*row, depth + 1, out);
    }
}

}  // namespace

std::string DumpProperties(const ObjectProperties &root)
{
    std::string out = root.GetCaption().toStdString();
    out += '\n';
    DumpRows(root, 1, out);
    return out;
}
