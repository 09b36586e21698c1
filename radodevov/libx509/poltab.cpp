#include "libx509/poltab.h"

#include <new>

namespace {

// Cell by cell copy of one row; std::bad_alloc when memory fails.
void copyCells(PolicyInformation *target, PolicyInformation *source, int columns) {
    for (int j = 0; j < columns; ++j) target[j].assign(source[j]);
}

}  // namespace

PolicyTable::PolicyTable() : TypedPointerList<PolicyInformation>(0) {}

PolicyTable::~PolicyTable() { clear(); }

PolicyTable &PolicyTable::operator=(const PolicyTable &other) {
    if (this == &other) return *this;
    setColumns(other.columns);
    for (int row = 0; row < other.GetCount(); ++row) {
        if (addRow() < 0) throw std::bad_alloc();
        copyCells(getRow(row), other.getRow(row), columns);
        marks[row] = other.marks[row];
    }
    return *this;
}

void PolicyTable::setColumns(int n) {
    clear();
    columns = n > 0 ? n : 0;
}

int PolicyTable::appendRow(PolicyInformation *cells, bool mark) {
    try {
        marks.push_back(mark);
        AddTail(cells);
    } catch (const std::bad_alloc &) {
        if (static_cast<int>(marks.size()) > GetCount()) marks.pop_back();
        delete[] cells;
        return -1;
    }
    return GetCount() - 1;
}

int PolicyTable::addRow() {
    if (columns == 0) return -1;
    auto *cells = new (std::nothrow) PolicyInformation[columns];
    if (!cells) return -1;
    return appendRow(cells, false);
}

int PolicyTable::copyRow(int row) {
    PolicyInformation *source = getRow(row);
    if (!source || columns == 0) return -1;
    VIDID_ASSERT_TEXT(static_cast<std::size_t>(row) < marks.size(), "pos != NULL");
    auto *cells = new (std::nothrow) PolicyInformation[columns];
    if (!cells) return -1;
    try {
        copyCells(cells, source, columns);
    } catch (const std::bad_alloc &) {
        delete[] cells;
        return -1;
    }
    return appendRow(cells, marks[row]);
}

PolicyInformation *PolicyTable::getRow(int row) const {
    if (row < 0) return nullptr;
    const ListPosition pos = FindIndex(row);
    return pos ? GetAt(pos) : nullptr;
}

bool PolicyTable::isMapped(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < marks.size() && marks[row];
}

void PolicyTable::setMapped(int row, bool flag) {
    if (row >= 0 && static_cast<std::size_t>(row) < marks.size()) marks[row] = flag;
}

void PolicyTable::clearMapped() { marks.assign(marks.size(), false); }

void PolicyTable::removeRow(int row) {
    if (row < 0) return;
    const ListPosition pos = FindIndex(row);
    if (!pos) return;
    delete[] RemoveAt(pos);
    if (static_cast<std::size_t>(row) < marks.size()) marks.erase(marks.begin() + row);
}

void PolicyTable::clear() {
    while (!IsEmpty()) delete[] RemoveTail();
    marks.clear();
}
