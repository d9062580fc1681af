#pragma once

// The root of the program's object classes: what a control's item can carry,
// and what destroys the derived object through a pointer to the root.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};
