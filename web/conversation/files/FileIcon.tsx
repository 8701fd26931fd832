import {
  FileArchiveIcon,
  FileIcon as PlainFileIcon,
  FileTextIcon,
  FilmIcon,
  ImageIcon,
  MusicIcon,
  PenToolIcon,
  PresentationIcon,
  SheetIcon,
  type LucideIcon,
} from "lucide-react";
import { fileKind, type FileKind } from "../fileKinds";

const ICONS: Record<FileKind, LucideIcon> = {
  image: ImageIcon,
  video: FilmIcon,
  audio: MusicIcon,
  pdf: FileTextIcon,
  text: FileTextIcon,
  doc: FileTextIcon,
  sheet: SheetIcon,
  slides: PresentationIcon,
  design: PenToolIcon,
  archive: FileArchiveIcon,
  other: PlainFileIcon,
};

/** One icon per kind of file; PDFs, texts and documents share one. */
export function FileIcon({ name, className }: { name: string; className?: string }) {
  const Icon = ICONS[fileKind(name)];
  return <Icon aria-hidden="true" className={className} />;
}
