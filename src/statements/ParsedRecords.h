// The parsed statement records: small plain values that carry the pieces of a
// statement from where a handler reads them to where it uses them. Every
// string field starts as "~"; the records check nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class PRelation {
  public:
    PRelation() = default;
    explicit PRelation(std::string tableName) : name(std::move(tableName)) {}
    void setPRelation(std::string newName) { name = std::move(newName); }
    std::string getName() const { return name; }

  private:
    std::string name = "~";  //!< the table name
};

class PAttribute {
  public:
    void setPAttributeName(std::string newName) { name = std::move(newName); }
    void setPAttributeType(std::string newType) { type = std::move(newType); }
    void setPAttributeSize(int32_t newSize) { size = newSize; }
    //! Marks the attribute as part of the primary key; nothing clears it.
    void setPAttributeKey() { key = true; }
    const std::string& getPAttribute() const { return name; }
    std::string getPAttributeType() const { return type; }
    bool getPAttributeKey() const { return key; }
    int32_t getPAttributeSize() const { return size; }

  private:
    std::string name = "~";  //!< the attribute name
    std::string type = "~";  //!< the type text, e.g. INTEGER or VARCHAR
    bool key = false;        //!< part of the primary key
    int32_t size = 0;        //!< the declared length
};

class POperand {
  public:
    void setPOperand(std::string newText) { text = std::move(newText); }
    std::string getPOperand() const { return text; }

  private:
    std::string text = "~";  //!< the operand as written
};

class POp {
  public:
    void setPOp(std::string newText) { text = std::move(newText); }
    std::string getPOp() const { return text; }

  private:
    std::string text = "~";  //!< the operator as written
};

class PComparison {
  public:
    //! Stores the texts in the order left operand, operator, right operand.
    void setPComparison(std::string leftText, std::string opText, std::string rightText) {
        left.setPOperand(std::move(leftText));
        op.setPOp(std::move(opText));
        right.setPOperand(std::move(rightText));
    }
    // Read access, for tests of the records.
    const POp& getOp() const { return op; }
    const POperand& getLeft() const { return left; }
    const POperand& getRight() const { return right; }

  private:
    POp op;
    POperand left;   //!< the operand before the operator
    POperand right;  //!< the operand after the operator
};
