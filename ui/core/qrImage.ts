// Renders a sign-in or payment QR code locally; the encoder is loaded only when a code is shown.

export const QR_IMAGE_OPTIONS = {
  type: 'image/png',
  width: 224,
  margin: 1,
  errorCorrectionLevel: 'M',
  color: { dark: '#102f31', light: '#ffffff' },
} as const;

export async function renderQrImage(
  text: string,
  width: number = QR_IMAGE_OPTIONS.width,
): Promise<string> {
  const { toDataURL } = await import('qrcode');
  return toDataURL(text, { ...QR_IMAGE_OPTIONS, width, color: { ...QR_IMAGE_OPTIONS.color } });
}
