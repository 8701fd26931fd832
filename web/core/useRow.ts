import { useContext } from "react";
import { Row, type RowContextValue } from "./chatContext";

export function useRow(): RowContextValue {
  const value = useContext(Row);
  if (!value) throw new Error("useRow outside <Row.Provider>");
  return value;
}
