/*
 * Keeps a list of connection factories, one of them current, and routes parameters by name:
 * "dbtype" picks the current factory and any other name goes to the factory already picked.
 * DbConfig registers three factories and selects the file database, so a default-constructed
 * configuration has a current one. Making a connection takes two calls on that factory,
 * checkParams and then createConnection, because createConnection does not check the parameters
 * itself. Copying a configuration clones the factories, so a later change to one copy does not
 * reach the other.
 */
#pragma once

// The database configuration of a profile: the text parameter "dbtype"
// selects one connection factory ("orvalis" the file database, "brak" none,
// "w pamieci" memory), which keeps its own parameters and makes connections.
// Names and type values compare without regard to ASCII letter case; every
// failure throws EnDb_Exception.

#include <memory>
#include <string>
#include <vector>

#include "libutils/src/strutil.h"
#include "src/base/endb_exception.h"
#include "src/config/miscutils.h"
#include "src/stores/rwcfgstrvalue.h"
#include "src/stores/dbbase.h"
#include "src/stores/dbmem.h"
#include "src/stores/dbnone.h"
#include "src/stores/dborv.h"

namespace dbconfig {

// Works on a copy, so the caller's string keeps its case, which matters for names that go on into
// error messages.
inline std::string lowered(std::string text) {
    stringToLower(text);
    return text;
}

[[noreturn]] inline void throwUnknownParameter(const std::string &name) {
    throw EnDb_Exception("Parametr: " + name + "nie istnieje");
}

}  // namespace dbconfig

template <class Base>
class DbConnFactoryIfs {
public:
    // The manager owns its factories through pointers to this interface, so deleting one needs the
    // virtual destructor.
    virtual ~DbConnFactoryIfs() = default;
    virtual void readParams(RwCfgStrValue &key) = 0;
    virtual void writeParams(RwCfgStrValue &key) = 0;
    // The name is one of the factory's own parameters; DbCfgMgr answers "dbtype" itself and does
    // not pass it on.
    virtual void getParam(const std::string &name, std::string &value) = 0;
    virtual void setParam(const std::string &name, const std::string &value) = 0;
    // A new connection, owned by the caller.
    virtual Base *createConnection() = 0;
    virtual std::string getTypeName() = 0;
    // Throws when a required parameter is missing.
    virtual void checkParams() = 0;
    // The caller owns the result; DbCfgMgr puts it straight into a unique_ptr.
    virtual DbConnFactoryIfs *clone() = 0;
};

// The file database; "db" names its directory.
template <class Base, class Conn>
class OrvConnFactory : public DbConnFactoryIfs<Base> {
public:
    void readParams(RwCfgStrValue &key) override {
        // Cleared first, so that a read which leaves its target alone cannot keep the directory of
        // an earlier configuration.
        directory_.clear();
        key.read("db", directory_);
    }
    void writeParams(RwCfgStrValue &key) override { key.write("db", directory_); }
    void getParam(const std::string &name, std::string &value) override {
        if (dbconfig::lowered(name) != "db") dbconfig::throwUnknownParameter(name);
        value = directory_;
    }
    void setParam(const std::string &name, const std::string &value) override {
        if (dbconfig::lowered(name) != "db") dbconfig::throwUnknownParameter(name);
        directory_ = value;
    }
    Base *createConnection() override {
        // The connection stays in a unique_ptr until connect returns, because connect may throw
        // (DbOrv does when it gets no path for the name); release then hands it to the caller.
        auto connection = std::make_unique<Conn>();
        connection->connect(directory_);
        return connection.release();
    }
    std::string getTypeName() override { return "orvalis"; }
    void checkParams() override {
        // An empty directory is stopped here, before a connection is attempted; setParam and
        // readParams accept it without complaint.
        if (directory_.empty()) throwMissingConfigParameter("db");
    }
    DbConnFactoryIfs<Base> *clone() override {
        auto *copy = new OrvConnFactory;
        copy->directory_ = directory_;
        return copy;
    }

private:
    std::string directory_;
};

// No database: the connection's stores keep nothing.
template <class Base, class Conn>
class NoneConnFactory : public DbConnFactoryIfs<Base> {
public:
    void readParams(RwCfgStrValue &) override {}
    void writeParams(RwCfgStrValue &) override {}
    // This kind has no parameters, so each name is unknown, "db" and "dbname" included.
    void getParam(const std::string &name, std::string &) override { dbconfig::throwUnknownParameter(name); }
    void setParam(const std::string &name, const std::string &) override { dbconfig::throwUnknownParameter(name); }
    // There is no connect step: DbNone has its stores as soon as it is constructed.
    Base *createConnection() override { return new Conn; }
    std::string getTypeName() override { return "brak"; }
    void checkParams() override {}
    DbConnFactoryIfs<Base> *clone() override { return new NoneConnFactory; }
};

// A memory database; "dbname" names the shared set of stores.
template <class Base, class Conn>
class MemConnFactory : public DbConnFactoryIfs<Base> {
public:
    void readParams(RwCfgStrValue &key) override {
        name_.clear();
        key.read("dbname", name_);
    }
    void writeParams(RwCfgStrValue &key) override { key.write("dbname", name_); }
    void getParam(const std::string &name, std::string &value) override {
        if (dbconfig::lowered(name) != "dbname") dbconfig::throwUnknownParameter(name);
        value = name_;
    }
    void setParam(const std::string &name, const std::string &value) override {
        if (dbconfig::lowered(name) != "dbname") dbconfig::throwUnknownParameter(name);
        name_ = value;
    }
    Base *createConnection() override {
        auto connection = std::make_unique<Conn>();
        connection->connect(name_);
        return connection.release();
    }
    std::string getTypeName() override { return "w pamieci"; }
    // The name is optional: with DbMem an empty name is a map key like any other, so connections
    // without a name share one set.
    void checkParams() override {}
    // The name is not carried over.
    DbConnFactoryIfs<Base> *clone() override { return new MemConnFactory; }

private:
    std::string name_;
};

template <class Base>
class DbCfgMgr {
public:
    using Factory = DbConnFactoryIfs<Base>;

    DbCfgMgr() = default;
    DbCfgMgr(const DbCfgMgr &other) { *this = other; }
    virtual ~DbCfgMgr() = default;

    // The factories are cloned; the kind current in `other` becomes current.
    DbCfgMgr &operator=(const DbCfgMgr &other) {
        // Without this test, clearing factories_ below would destroy the very factories that are
        // about to be cloned.
        if (this == &other) return *this;
        // Reset before the old factories are destroyed, so current_ does not dangle if a clone
        // throws half-way.
        current_ = nullptr;
        defaultType_ = other.defaultType_;
        factories_.clear();
        for (const auto &factory : other.factories_) factories_.emplace_back(factory->clone());
        // The pointer in `other` refers to a factory of `other`, so the selection is repeated by
        // type name among the clones. If "brak" is current there, the "brak" clone becomes current
        // here. With nothing selected in `other`, nothing is selected here either.
        if (other.current_) setParam("dbtype", other.current_->getTypeName());
        return *this;
    }

    void getParam(const std::string &name, std::string &value) const {
        // Reading does not fall back on the default type as setParam does: with no current factory
        // even "dbtype" throws.
        if (!current_) throwMissingConfigParameter("dbtype");
        if (dbconfig::lowered(name) == "dbtype") value = current_->getTypeName();
        else current_->getParam(name, value);
    }

    void setParam(const std::string &name, const std::string &value) {
        if (dbconfig::lowered(name) != "dbtype") {
            // A parameter set before any type is chosen selects the default type first. The nested
            // call takes the "dbtype" path, so it goes one level deep, and it either sets current_
            // or throws; current_ is therefore not null when the value is passed on.
            if (!current_) {
                if (defaultType_.empty()) throwMissingConfigParameter("dbtype");
                setParam("dbtype", defaultType_);
            }
            current_->setParam(name, value);
            return;
        }
        const std::string wanted = dbconfig::lowered(value);
        // Choosing another type does not reset the factory left behind. After "orvalis", "brak"
        // and "orvalis" again, the first factory still has its directory.
        if (current_ && dbconfig::lowered(current_->getTypeName()) == wanted) return;
        // Cleared before the search, so an unknown value leaves no type selected. After such a
        // failure getParam throws, while setParam("db", ...) selects the default type again before
        // it stores the directory.
        current_ = nullptr;
        for (const auto &factory : factories_)
            if (dbconfig::lowered(factory->getTypeName()) == wanted) {
                current_ = factory.get();
                return;
            }
        std::string message = "Niepoprawna wartosc parametru konfiguracyjnego: dbType. Dopuszczalne wartosci to: ";
        for (const auto &factory : factories_) message.append(" ").append(factory->getTypeName());
        throw EnDb_Exception(message);
    }

    // The selected factory, null after a failed "dbtype" change.
    Factory *currentFactory() const { return current_; }
    const std::string &defaultTypeName() const { return defaultType_; }

protected:
    // Takes ownership of `factory`.
    void addFactory(Factory *factory) { factories_.emplace_back(factory); }
    void setDefaultTypeName(const std::string &name) { defaultType_ = name; }

private:
    std::vector<std::unique_ptr<Factory>> factories_;
    // Points into factories_ and owns nothing. It stays valid when the vector grows, because the
    // factories themselves do not move.
    Factory *current_ = nullptr;
    std::string defaultType_ = "orvalis";
};

class DbConfig : public DbCfgMgr<DbBase> {
public:
    DbConfig() {
        // The order of registration is the order in which the error message for a wrong "dbtype"
        // lists the types.
        addFactory(new OrvConnFactory<DbBase, DbOrv>);
        addFactory(new NoneConnFactory<DbBase, DbNone>);
        addFactory(new MemConnFactory<DbBase, DbMem>);
        setDefaultTypeName("orvalis");
        // Has to follow the addFactory calls, since setParam searches the registered factories and
        // throws when none matches. Copying a DbConfig does not run this constructor; the copy
        // gets its factories from the base's clones alone.
        setParam("dbtype", defaultTypeName());
    }
};
