inherited HTMLViewDlg: THTMLViewDlg
  Caption = 'HTMLViewDlg'
  PixelsPerInch = 96
  TextHeight = 13
end
