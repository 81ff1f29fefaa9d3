#pragma once
// The status of a batch of runs or predictions: one row per queued item (its exclusion set, its
// algorithm or model, its status) in a record, and the modeless window that lists the rows, lets
// the user stop the batch before the next item and shows each finished row's messages.
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/t_dialog.h"
#include "velmar/data/ref_class.h"

class DataErrorBuffer;
class TListBox;

constexpr const char* kRunStatusDlgTemplate = "RNSTAT_DLG";

enum RunStatusNumber : ULONG {
  kStatusUndefined = 0,
  kStatusWaiting = 1,
  kStatusRunning = 2,
  kStatusFinished = 3,
  kStatusAborted = 4,
};
// Names are kept and compared over these many characters.
constexpr size_t kStatusXclChars = 32, kStatusAlgChars = 25;

using StatusNames = std::shared_ptr<std::vector<std::string>>;

class RunStatusBuff : public RefClass {
 public:
  RunStatusBuff();
  void AddItem(const char* xclName, const char* algName, ULONG status);
  // The first row not yet done whose names match over 32 and 25 characters takes the status; a
  // final status (finished, aborted) marks it done. False when no open row matches.
  bool ChangeStatus(const char* xclName, const char* algName, ULONG status);
  // By row, for the running mark.
  bool SetRowStatus(size_t row, ULONG status);
  static void GetStatusStr(std::string& out, ULONG status);

  const StatusNames& GetXclNames() const { return xcl_; }
  const StatusNames& GetAlgNames() const { return alg_; }
  const StatusNames& GetStatusNames() const { return status_; }
  bool IsDone(size_t row) const { return row < done_.size() && done_[row] != 0; }

 private:
  StatusNames xcl_, alg_, status_;
  std::vector<int> done_;
};

class RunStatusDlg : public TDialog {
 public:
  static constexpr int kList = 204, kAbort = 205, kDetails = 206, kXclHeading = 207, kAlgHeading = 208,
                       kStatusHeading = 209;
  // The message a finished row with messages shows, and a row without any.
  static constexpr const char* kNoErrors = "The run completed without error.\n";
  static constexpr size_t kDetailsBytes = 16 * 1024;
  static constexpr int kMessagesShown = 63;

  RunStatusDlg(TWindow* parent, TModule* module, StatusNames xclNames, StatusNames algNames,
               StatusNames statusNames);
  ~RunStatusDlg() override;
  const char* GetClassName() override { return "SLV Run Status Dlg"; }

  void SetupWindow() override;
  // The row's line rebuilt from the current texts, then the row selected.
  void UpdateStatus(int row);
  // Takes one reference on the buffer.
  void AddErrorBuffer(DataErrorBuffer* errors);
  void AddErrorBuffer(const char* message);
  // The batch is over. When every row finished without messages the window closes, and the
  // object is gone when this returns: the caller must not touch it afterwards.
  void Finished();
  bool ShouldAbortRun() const { return abort_; }
  bool IsBatchFinished() const { return finished_; }
  size_t ErrorBufferCount() const { return errors_.size(); }
  DataErrorBuffer* ErrorBufferAt(size_t k) const { return k < errors_.size() ? errors_[k] : nullptr; }

  // Stores the placement and asks the batch to stop; after the batch it closes the window and
  // deletes the object.
  void CmAbort();
  void CmErrorInfo();
  void CMShow();
  // The details text of a buffer as CmErrorInfo shows it.
  static std::string DetailsText(DataErrorBuffer* errors);

 protected:
  bool EvCommand(int id, int code) override;

 private:
  std::string line(size_t row) const;

  StatusNames xcl_, alg_, status_;
  std::vector<DataErrorBuffer*> errors_;
  std::unique_ptr<TListBox> list_;
  bool abort_ = false;
  bool finished_ = false;
};

// The template "RNSTAT_DLG" on the module.
bool RegisterRunStatusDlgTemplate(HINSTANCE module);
