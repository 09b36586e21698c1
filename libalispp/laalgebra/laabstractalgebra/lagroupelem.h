#pragma once

// Base of every group element (residues, curve points). An element carries
// one opaque pointer-sized attribute for its owner; the group operations
// never read it. Copying the base does not carry the attribute over (a new
// or copied element starts with null); the element classes whose copies keep
// it copy it explicitly.
class LaGroupElem {
public:
    LaGroupElem() noexcept = default;
    LaGroupElem(const LaGroupElem &) noexcept {}
    LaGroupElem &operator=(const LaGroupElem &) noexcept { return *this; }
    virtual ~LaGroupElem();

    virtual void setData(void *d);
    virtual void *getData() const;
    // Prepares faster exponentiation with this element as a fixed base
    // (called once a domain has installed its generator).
    virtual void precompute() = 0;

private:
    void *data = nullptr;
};
