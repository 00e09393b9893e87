#pragma once
// IResourceId: names a menu, accelerator table, string table entry or icon among
// the program's resources (see ui/resources.h).

#include "ui/base.h"

class IResourceId : public IBase {
public:
    IResourceId(unsigned long id) : id_(id) {}
    unsigned long id() const { return id_; }
    operator unsigned long() const { return id_; }

private:
    unsigned long id_;
};
